// The image toolkit's JPEG operations: plain JPEG pictures decoded from a
// file or from memory, at full size or scaled by 1/2, 1/4 or 1/8, and their
// headers. 1 on success, 0 on failure (nothing written when a check fails
// before decoding). Used under the toolkit's lock (resource 44).
#pragma once

#include "terrain/itl_copy.h"
#include "terrain/jpeg_glue.h"

// The JPEG file open for reading, or none.
extern FILE* gJpgFileStream;

// The whole file into record's output: the stream's width, height and
// components must equal the record's and fit its output size.
S32 JpegFileDecompress(const char* pcPath, JpegBufferDesc* pRecord);
// The file at numerator / denominator (raised to 1/1, 1/2, 1/4 or 1/8):
// the components must equal the record's and the scaled picture fit its
// output size.
S32 JpegFileDecompressScale(const char* pcPath, JpegBufferDesc* pRecord, S32 nNumerator, S32 nDenominator);
// The record's input stream, as the file operations.
S32 JpegMemDecompress(JpegBufferDesc* pRecord);
S32 JpegMemDecompressScale(JpegBufferDesc* pRecord, S32 nNumerator, S32 nDenominator);
// Width, height and components of the file's picture; 1 when the header was
// read (the file is closed again either way).
S32 JpegGetFileInfo(const char* pcPath, ImageInfo* pInfo);
// Width, height and components of the record's input stream into it.
S32 JpegMemGetInfo(JpegBufferDesc* pRecord);
// Closes the file left open by an interrupted read, if any.
void CloseJPGFile(void);
