// What the lake chart library's tests share: a base folder with a card
// path, a lent heap, the generated set written there and small file
// helpers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lakechart/cl_chart.h"
#include "lakechart/cl_files.h"
#include "lakegen/lakegen_card.h"
#include "pelvar_test.h"

class LakeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    m_base = pelvar_test_base();
    m_card = m_base + "/card/";
    m_heap.assign(kHeapBytes, 0);
    ASSERT_TRUE(ClSetHeap(m_heap.data(), (U32)m_heap.size()));
    ClDefaultTuning();
  }
  void TearDown() override {
    TARQToVDClose();
    void* p = nullptr;
    ClReleaseHeap(&p);
    std::error_code ec;
    std::filesystem::remove_all(m_base, ec);
  }
  // The set folder of the card path, with its "/".
  std::string Folder() const { return m_card + "Tarnwright/"; }
  void WriteSet(const lakegen::Set& set = lakegen::Set{}) {
    std::string error;
    ASSERT_TRUE(lakegen::WriteSet(m_card, set, &error)) << error;
  }
  void Put(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(Folder());
    FILE* f = fopen((Folder() + name).c_str(), "wb");
    ASSERT_NE(f, nullptr) << name;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  void Put(const std::string& name, const std::vector<unsigned char>& bytes) const {
    Put(name, std::string(bytes.begin(), bytes.end()));
  }
  static constexpr size_t kHeapBytes = 5505024;  // the application's region at 1024 x 768
  std::string m_base, m_card;
  std::vector<U8> m_heap;
};
