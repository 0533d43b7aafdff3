// The model table's feature queries and the version record and check.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pelvar_task_test.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "system/model.h"
#include "system/version.h"

namespace {

class Model : public PelvarDatabaseTest {
 protected:
  // The code goes into the database, and the MODEL queries answer for it from the next call on,
  // with no set-up between.
  static void SetModel(U32 code) { H_DATABASE_bUpdateValueU32(FCID("SMDL"), code, P_NORMAL); }
};

// No model code is stored at this point, and the queries fall back on international type 1 with
// colour and cartography.
TEST_F(Model, AbsentModelAnswersForTheInternationalUnit) {
  EXPECT_TRUE(MODEL_bInternationalModel1());
  EXPECT_FALSE(MODEL_bInternationalModel2());
  EXPECT_FALSE(MODEL_bDomesticModel());
  EXPECT_TRUE(MODEL_bIsColor());
  EXPECT_TRUE(MODEL_bSupportsCartography());
}

// With an international code such as 414, the value of SIMT picks the type, and just one of the
// four queries may answer TRUE.
TEST_F(Model, InternationalTypeFollowsSimt) {
  SetModel(414);
  H_DATABASE_bUpdateValueU32(FCID("SIMT"), 2, P_NORMAL);
  EXPECT_TRUE(MODEL_bInternationalModel2());
  EXPECT_FALSE(MODEL_bInternationalModel1());
  EXPECT_FALSE(MODEL_bInternationalModel3());
  EXPECT_FALSE(MODEL_bInternationalModel4());
}

TEST_F(Model, DomesticModelFeatures) {
  SetModel(413);
  EXPECT_TRUE(MODEL_bDomesticModel());
  EXPECT_FALSE(MODEL_bInternationalModel1());
  EXPECT_TRUE(MODEL_bIsColor());
  EXPECT_TRUE(MODEL_bSupportsCartography());
  EXPECT_FALSE(MODEL_bFishFinderSeries());
  EXPECT_FALSE(MODEL_bIsPlumbscan());
  EXPECT_FALSE(MODEL_bDisplay160x240());
  EXPECT_FALSE(MODEL_bDisplay240x240());
  EXPECT_FALSE(MODEL_bDisplay240x320());
  // The code asked about is the argument, not the stored model: 414 is accepted while 413 is set.
  EXPECT_TRUE(MODEL_bRegisterModel(413));
  EXPECT_TRUE(MODEL_bRegisterModel(414));
  EXPECT_FALSE(MODEL_bRegisterModel(74));
}

TEST_F(Model, UnknownCodesAndCode74) {
  // MODEL_bDomesticModel is also TRUE for a code the table does not know, so it does not by itself
  // mean model 413 or its features.
  for (U32 code : {999u, 74u}) {
    SetModel(code);
    EXPECT_TRUE(MODEL_bDomesticModel()) << code;
    EXPECT_FALSE(MODEL_bIsColor()) << code;
    EXPECT_FALSE(MODEL_bSupportsCartography()) << code;
    EXPECT_FALSE(MODEL_bInternationalModel1()) << code;
  }
  // An unknown code gives five blanks and not a null pointer. Code 74 answers the feature queries
  // like an unknown one but does have a text of its own.
  EXPECT_STREQ(MODEL_pcFetchModelText(999), "     ");
  EXPECT_STREQ(MODEL_pcFetchModelText(0), "     ");
  EXPECT_STRNE(MODEL_pcFetchModelText(74), "     ");
  EXPECT_STRNE(MODEL_pcFetchModelText(413), MODEL_pcFetchModelText(414));
}

TEST_F(Model, VersionRecord) {
  const VERSION_INFO* v = VERSION_pversion_infoGetCurrentVersion();
  EXPECT_STREQ(reinterpret_cast<const char*>(v->version), "7.790");
  EXPECT_STREQ(reinterpret_cast<const char*>(v->date), "Jan 22 2016");
  EXPECT_STREQ(reinterpret_cast<const char*>(v->speed), "534Mhz");
  EXPECT_STREQ(reinterpret_cast<const char*>(v->rev), "---");
  // Without CREV the revision reads "---". The record is fetched again after the update so that
  // the number is filled in as text.
  H_DATABASE_bUpdateValueU32(FCID("CREV"), 12, P_NORMAL);
  v = VERSION_pversion_infoGetCurrentVersion();
  EXPECT_STREQ(reinterpret_cast<const char*>(v->rev), "12");
  // The last byte must stay 0, so that the text is terminated whatever the length of the number.
  EXPECT_EQ(v->rev[sizeof v->rev - 1], 0);
}

// VERSION_bDetectVersionChange compares the stored SFVR with the running version and then stores
// the running one. The first call finds nothing stored and reports a change; the second finds 7790
// and reports none. VERSION_bIsVersionChanged repeats the result of the latest detection, so it
// has to be asked after it.
TEST_F(Model, VersionChangeIsSeenOnce) {
  EXPECT_TRUE(VERSION_bDetectVersionChange());
  EXPECT_TRUE(VERSION_bIsVersionChanged());
  EXPECT_TRUE(VERSION_bIsUpgradingToGroupedWaypointManagement());
  U32 v = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SFVR"), &v, nullptr, nullptr));
  // Version "7.790" is stored as the number 7790.
  EXPECT_EQ(v, 7790u);
  EXPECT_FALSE(VERSION_bDetectVersionChange());
  EXPECT_FALSE(VERSION_bIsVersionChanged());
  // Operating time equal at start and now: no upgrade of the waypoint store.
  H_DATABASE_bUpdateValueU32(FCID("SAGE"), 600, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SAGS"), 600, P_NORMAL);
  // The detection runs again once both times are stored, and only then is the upgrade asked about.
  VERSION_bDetectVersionChange();
  EXPECT_FALSE(VERSION_bIsUpgradingToGroupedWaypointManagement());
  // A stored number other than 7790 counts as a change again, even after a detection that found
  // none.
  H_DATABASE_bUpdateValueU32(FCID("SFVR"), 7000, P_NORMAL);
  EXPECT_TRUE(VERSION_bDetectVersionChange());
}

}  // namespace
