// Menu control drawing: the value part of a menu row for each kind of
// control (the arrow of an action, the pop-up list of an action list or a
// sub-menu entry, the value box of a numeric entry, a progress bar, a
// selection box, a slider with its knob, the mark of a check item), four
// arrow primitives and a number formatter. The functions only draw into the
// bitmap they are given and keep no state.
//
// An anchor is the lower-left corner of the control's area (y counts up).
// Colours are entries of the colour table: 64 fill of the highlighted
// pop-up entry; 65 fill of the other entries, of sliders and progress bars
// and the middle of the knob; 66 fill of the numeric value box, outline of
// the selection box and centre of the knob; 67 arrows, outlines and fills;
// 68 text. Text is drawn in std_11x14_font_def_ptr in the current language.
#pragma once

#include "graphics/g_bitmap.h"
#include "ui/u_menu.h"

// Arrows: filled triangles. An even size is drawn one pixel smaller; a size
// of 0 draws nothing. Left and right arrows are made of vertical lines, the
// first (the base) running from the anchor upwards; up and down arrows of
// horizontal lines, the base running from the anchor to the right.
void U_MENU_vDrawArrowLeft(BITMAP* pBitmap, POINT anchor, U32 arrowHeight, COLOR color);
void U_MENU_vDrawArrowRight(BITMAP* pBitmap, POINT anchor, U32 arrowHeight, COLOR color);
void U_MENU_vDrawArrowUp(BITMAP* pBitmap, POINT anchor, U32 arrowWidth, COLOR color);
void U_MENU_vDrawArrowDown(BITMAP* pBitmap, POINT anchor, U32 arrowWidth, COLOR color);

// Writes the value with 0, 1 or 2 decimals for precision 0, 1 or 2 and with
// 3 for any other precision. endString must hold 48 bytes.
void U_MENU_vPrecisionFormat(char* endString, float value, U8 precision);

void U_MENU_vDrawControlAction(BITMAP* pBitmap, POINT anchor, U32 u32value, U32 u32menuWidth, U32 u32subMenuHeight);
// u32value: the highlighted choice of an open list.
void U_MENU_vDrawControlActionList(BITMAP* pBitmap, POINT anchor, U32 u32value, M_ACTION_LIST_PARAMETERS* parameters,
                                   U32 u32menuWidth, U32 u32actionListHeight);
void U_MENU_vDrawControlSubMenu(BITMAP* pBitmap, POINT anchor, U32 u32value, M_SUB_MENU_PARAMETERS* parameters,
                                U32 u32menuWidth, U32 u32subMenuHeight);
void U_MENU_vDrawControlSubMenuWithNoArrow(BITMAP* pBitmap, POINT anchor, U32 u32value,
                                           M_SUB_MENU_PARAMETERS* parameters, U32 u32menuWidth,
                                           U32 u32subMenuHeight);
// dataFormat says how dbValue and the limits are read: DF_FLOAT as float,
// DF_UNSIGNED32 as U32, anything else as S32.
void U_MENU_vDrawControlNumericEntry(BITMAP* pBitmap, POINT anchor, DB_DATA_TYPE dbValue,
                                     M_NUMERIC_ENTRY_PARAMETERS* parameters, DATA_FORMAT dataFormat,
                                     U32 u32numboxWidth, U32 u32numboxHeight);
void U_MENU_vDrawControlProgressBar(BITMAP* pBitmap, POINT anchor, DB_DATA_TYPE dbValue,
                                    M_PROGRESS_BAR_PARAMETERS* parameters, DATA_FORMAT dataFormat, U32 u32barWidth,
                                    U32 u32barHeight);
void U_MENU_vDrawControlSelectionBox(BITMAP* pBitmap, POINT anchor, U8 u8CurSel,
                                     M_SELECTION_BOX_PARAMETERS* parameters, U32 u32selectorWidth,
                                     U32 u32selectorHeight, COLOR backgroundColor);
void U_MENU_vDrawControlSlider(BITMAP* pBitmap, POINT anchor, DB_DATA_TYPE dbValue, M_SLIDER_PARAMETERS* parameters,
                               DATA_FORMAT dataFormat, U32 u32sliderWidth, U32 u32sliderHeight);
// Nothing for u32value 0, else the selected radio button (a 55-pixel row).
void U_MENU_vDrawControlCheckList(BITMAP* pBitmap, POINT anchor, U32 u32value, U32 u32menuWidth,
                                  U32 u32subMenuHeight);
void U_MENU_vDrawControlCheckBox(BITMAP* pBitmap, POINT anchor, U32 u32value, U32 u32menuWidth, U32 u32subMenuHeight);

// The text of a text table in the current language (the first column when
// that one is empty); "" for a null table.
const char* U_MENU_pcText(LANG_TEXT pText);
