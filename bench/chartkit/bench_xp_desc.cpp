// Loading 100 buoy structures (the buoy, its light and its topmark, found
// one after another with the group flag) into the object list, against
// copying the same attribute values into a flat array, in one run. The
// attributes come from memory through the loader's reader hook, so the
// loader's own work is what is measured, not the card reads.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "chartkit/xp_desc.h"

namespace {

struct BenchAttr {
  U16 code;
  U8 type, unit;
  XP_ATTRIB_VALUE value;
};

struct BenchFeature {
  U8 cls;
  bool group;
  std::vector<BenchAttr> attrs;
};

BenchAttr Enum8(U16 code, U8 v) {
  BenchAttr a{code, 1, 0, {}};
  a.value.ucEnum = v;
  return a;
}
BenchAttr List8(U16 code, std::initializer_list<U8> v) {
  BenchAttr a{code, 2, 0, {}};
  a.value.sList.iNoInList = (SINT)v.size();
  std::memcpy(a.value.sList.ucAttributeListValue, v.begin(), v.size());
  return a;
}
BenchAttr Number(U16 code, U8 unit, double v) {
  BenchAttr a{code, 4, unit, {}};
  a.value.fFloat = v;
  return a;
}
BenchAttr ResourceId(U16 code, U32 id) {
  BenchAttr a{code, 8, 0, {}};
  a.value.ulUnsignedInteger = id;
  return a;
}

const BenchFeature kStructure[3] = {
    {14, true, {Enum8(ATTR_BOYSHP, 2), List8(ATTR_COLOUR, {3, 1, 3}), ResourceId(ATTR_OBJNAM, 1234), Enum8(ATTR_MARSYS, 1)}},
    {71, true,
     {List8(ATTR_CATLIT, {1}), List8(ATTR_COLOUR, {3}), Enum8(101, 2), Number(128, 0, 4.0), Number(142, 2, 5.0)}},
    {143, false, {Enum8(ATTR_TOPSHP, 3), List8(ATTR_COLOUR, {3})}},
};

thread_local const std::vector<BenchAttr>* t_pBenchAttrs = nullptr;
thread_local size_t t_benchPos = 0;

ERRORCODE MemoryReader(MAPCONTEXT2*, FEATURECONTEXT2*, ATTRIBUTEINFO2* out, SINT bFirst) {
  if (bFirst) t_benchPos = 0;
  if (t_benchPos >= t_pBenchAttrs->size()) return ERR_CH2_NO_MORE_ATTRIBUTES;
  const BenchAttr& a = (*t_pBenchAttrs)[t_benchPos++];
  out->usAttributeCode = a.code;
  out->ucAttributeType = a.type;
  out->ucUnitOfMeasure = a.unit;
  std::memcpy(&out->uAttributeValue, &a.value, sizeof a.value);
  return ERR_SUCCESS;
}

void BM_LoadHundredBuoyStructures(benchmark::State& state) {
  auto list = std::make_unique<XP_OBJSLIST_CONTEXT>();
  xp_vSetAttributeReader(MemoryReader);
  for (auto _ : state) {
    xp_reset_objectinfo_list(list.get());
    for (int n = 0; n < 100; n++) {
      for (const BenchFeature& f : kStructure) {
        list->sFeatureCtx.sFeatureRecordInfo.ucS57Type = f.cls;
        list->sFeatureCtx.sFeatureRecordInfo.bGroupFlag = f.group ? TRUE : FALSE;
        t_pBenchAttrs = &f.attrs;
        xp_load_object_info(nullptr, list.get(), 1);
      }
    }
    benchmark::DoNotOptimize(list->sObjsInfo.iMaxLines);
    benchmark::ClobberMemory();
  }
  xp_vSetAttributeReader(nullptr);
}
BENCHMARK(BM_LoadHundredBuoyStructures);

// What the reader hook costs alone: every feature's attributes read through
// the same hook, called through a pointer as the loader calls it, until it
// says there are no more, each value copied into a flat array. The load
// cannot be faster than this; its ratio to the copy below is the part of
// the load's ratio that belongs to reading attribute by attribute.
void BM_ReadHundredStructuresThroughReaderHook(benchmark::State& state) {
  auto ctx = std::make_unique<XP_OBJSLIST_CONTEXT>();
  std::vector<XP_ATTRIB_VALUE> out(100 * 11);
  XP_ATTRIBUTE_READER pf = MemoryReader;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pf);
    size_t k = 0;
    for (int n = 0; n < 100; n++) {
      for (const BenchFeature& f : kStructure) {
        t_pBenchAttrs = &f.attrs;
        for (SINT i = 0; pf(nullptr, &ctx->sFeatureCtx, &ctx->sAttributeInfo, i == 0 ? 1 : 0) == ERR_SUCCESS; i++)
          std::memcpy(&out[k++], &ctx->sAttributeInfo.uAttributeValue, sizeof out[0]);
      }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ReadHundredStructuresThroughReaderHook);

// The baseline: the same attribute values copied entry by entry.
void BM_CopyHundredStructuresAttributeBytes(benchmark::State& state) {
  std::vector<BenchAttr> out(100 * 11);
  for (auto _ : state) {
    size_t k = 0;
    for (int n = 0; n < 100; n++)
      for (const BenchFeature& f : kStructure)
        for (const BenchAttr& a : f.attrs) std::memcpy(&out[k++], &a, sizeof a);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyHundredStructuresAttributeBytes);

}  // namespace
