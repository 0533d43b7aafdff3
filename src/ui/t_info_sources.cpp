// The record of what the info layers read of other subsystems, with the
// defaults that stand in for a member the program does not fill.
#include "ui/t_info_sources.h"

namespace {

// Answers FALSE for five members of the record, from the motor's navigation to the waypoint under
// the rotating sonar's cursor. With these defaults in place a reader can call through the record
// without first testing a member for null.
BOOLEAN bInfoSourceNo(void) { return FALSE; }
// 0xFFFF is the index that stands for no waypoint; a 0 here would read as an index.
U16 u16InfoSourceNoPinhold(void) { return 0xFFFF; }
// Leaves the buffer as it was, so the name is empty only if the caller zeroed its text before the
// call.
void vInfoSourceNoName(char* pcName) { (void)pcName; }
void vInfoSourceNoTarget(char* pcText, U8* pu8Icon, BOOLEAN bFinal) {
  (void)bFinal;
  // The terminator in the first byte makes the text empty even when the caller did not clear its
  // buffer.
  if (pcText != nullptr) pcText[0] = 0;
  if (pu8Icon != nullptr) *pu8Icon = 0;
}
// Writes no terminator either, even when nLimit leaves room: the caller's buffer must already hold
// a valid text.
void vInfoSourceNoWaypointName(U32 u32Index, char* pcName, U32 nLimit) {
  (void)u32Index;
  (void)pcName;
  (void)nLimit;
}
const ICON* pInfoSourceNoWaypointIcon(U32 u32Index) {
  (void)u32Index;
  return nullptr;
}
BOOLEAN bInfoSourceNotView(LAYER_ID eView) {
  (void)eView;
  return FALSE;
}
BOOLEAN bInfoSourceNotViewSide(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  (void)eView;
  (void)eSplit;
  return FALSE;
}
// A height of 0 lets a caller that stacks something on the box add the result without a special
// case.
U32 u32InfoSourceNoRadarBox(BITMAP* pBitmap, S32 x, S32 y) {
  (void)pBitmap;
  (void)x;
  (void)y;
  return 0;
}
// Neither output is written, so the caller may read the zoom factor and the offset only after
// TRUE.
BOOLEAN bInfoSourceNoZoomWindow(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec, S32* ps32Zoom,
                                S32* ps32TopOffset) {
  (void)pBitmap;
  (void)pWindowSpec;
  (void)ps32Zoom;
  (void)ps32TopOffset;
  return FALSE;
}
BOOLEAN bInfoSourceNoCursorOffset(POINT* pPoint) {
  (void)pPoint;
  return FALSE;
}
void vInfoSourceNoRoom(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit, U32 u32Room) {
  (void)eView;
  (void)eSplit;
  (void)u32Room;
}

// Set at start before the tasks run, read by the view task.
INFO_SOURCES s_infoSources = {
    bInfoSourceNo,               // pfnGlidraNavigationEnabled
    bInfoSourceNo,               // pfnGlidraNavigationPaused
    bInfoSourceNo,               // pfnGlidraPinholdActive
    u16InfoSourceNoPinhold,      // pfnGlidraPinholdIndex
    vInfoSourceNoName,           // pfnGlidraActiveName
    vInfoSourceNoTarget,         // pfnNavigationTarget
    vInfoSourceNoWaypointName,   // pfnCopyWaypointName
    pInfoSourceNoWaypointIcon,   // pfnWaypointIcon
    bInfoSourceNo,               // pfnManOverboard
    bInfoSourceNotViewSide,      // pfnIsChartCursorView
    bInfoSourceNotView,          // pfnIsRadarInfoView
    bInfoSourceNotViewSide,      // pfnIsRadarSplitView
    u32InfoSourceNoRadarBox,     // pfnDrawRadarReadoutBox
    bInfoSourceNotViewSide,      // pfnIsSonarCursorView
    bInfoSourceNoZoomWindow,     // pfnDrawSiZoomWindow
    bInfoSourceNoZoomWindow,     // pfnDrawDiZoomWindow
    bInfoSourceNoCursorOffset,   // pfnMssCursorOffset
    bInfoSourceNo,               // pfnCursoredWaypointInMss
    vInfoSourceNoRoom,           // pfnSonarWindowRoom
};

// F is deduced from both arguments, so a function of another signature does not compile. Two
// members of the same type can still be swapped unnoticed.
template <typename F>
void vTakeSource(F* pfnKept, F pfnGiven) {
  if (pfnGiven != nullptr) *pfnKept = pfnGiven;
}

}  // namespace

// Calls add up: a record with only pfnManOverboard set replaces that one function and keeps the
// other members. Members the caller does not use must be null, not uninitialised, and a null
// cannot bring a default back.
void T_INFO_vSetSources(const INFO_SOURCES* pSources) {
  if (pSources == nullptr) return;
  INFO_SOURCES& s = s_infoSources;
  // A new member needs a line here and a default at its own position in s_infoSources, which is
  // filled by position.
  vTakeSource(&s.pfnGlidraNavigationEnabled, pSources->pfnGlidraNavigationEnabled);
  vTakeSource(&s.pfnGlidraNavigationPaused, pSources->pfnGlidraNavigationPaused);
  vTakeSource(&s.pfnGlidraPinholdActive, pSources->pfnGlidraPinholdActive);
  vTakeSource(&s.pfnGlidraPinholdIndex, pSources->pfnGlidraPinholdIndex);
  vTakeSource(&s.pfnGlidraActiveName, pSources->pfnGlidraActiveName);
  vTakeSource(&s.pfnNavigationTarget, pSources->pfnNavigationTarget);
  vTakeSource(&s.pfnCopyWaypointName, pSources->pfnCopyWaypointName);
  vTakeSource(&s.pfnWaypointIcon, pSources->pfnWaypointIcon);
  vTakeSource(&s.pfnManOverboard, pSources->pfnManOverboard);
  vTakeSource(&s.pfnIsChartCursorView, pSources->pfnIsChartCursorView);
  vTakeSource(&s.pfnIsRadarInfoView, pSources->pfnIsRadarInfoView);
  vTakeSource(&s.pfnIsRadarSplitView, pSources->pfnIsRadarSplitView);
  vTakeSource(&s.pfnDrawRadarReadoutBox, pSources->pfnDrawRadarReadoutBox);
  vTakeSource(&s.pfnIsSonarCursorView, pSources->pfnIsSonarCursorView);
  vTakeSource(&s.pfnDrawSiZoomWindow, pSources->pfnDrawSiZoomWindow);
  vTakeSource(&s.pfnDrawDiZoomWindow, pSources->pfnDrawDiZoomWindow);
  vTakeSource(&s.pfnMssCursorOffset, pSources->pfnMssCursorOffset);
  vTakeSource(&s.pfnCursoredWaypointInMss, pSources->pfnCursoredWaypointInMss);
  vTakeSource(&s.pfnSonarWindowRoom, pSources->pfnSonarWindowRoom);
}

// The address stays the same, so a pointer fetched before T_INFO_vSetSources sees the functions
// set later.
const INFO_SOURCES* T_INFO_pSources(void) { return &s_infoSources; }
