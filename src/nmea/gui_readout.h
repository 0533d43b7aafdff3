// The readout slot menus of the four gauge views: "Select Readouts" with one
// group selector per slot, the eight group sub-menus and the value items the
// instrument data dictionary allows in the slot being chosen. The menu task
// reaches it through the gauge GUI controller's forwarding functions.
#pragma once

#include "common/datadict.h"
#include "kernel/l_types.h"
#include "nmea/datadict_ids.h"

// One slot: its group item (0 to 7) and its value item (a DATA_ID).
struct READOUTFCID {
  FOURCHARID IndexFCID;
  FOURCHARID DataFCID;
};

// One value the user can pick: its id, its group's text and its own text.
struct READITEMINFO {
  DATA_ID Dataid;
  LANG_TEXT pSubMenuName;
  LANG_TEXT pSubMenuItemName;
  U32 bNetWorkDI;
};

constexpr U32 READOUT_VALUES = 44;
constexpr U32 READOUT_GROUPS = 8;
constexpr U32 READOUT_MAX_SLOTS = 16;

class CReadout {
 public:
  static CReadout* pGetInstance(void);

  void UpdateMenuItems(void);
  void unRegisterALLReadoutSubMenuItems(U32 u32View);
  void vRegisterReadoutItems(U32 u32Slot);
  void pGetCurrentItemName(U32 u32Slot, LANG_TEXT* pName);
  void vResetActivateSubMenStatus(void);
  BOOLEAN bGetSubMenuStatus(void);
  void SetDataSlot(U32 u32Slot);
  BOOLEAN IsSelected(U32 u32DataId);
  BOOLEAN SetSelected(U32 u32DataId);
  void InitReadout(U32 u32View);
  const READOUTFCID* GetReadoutFcid(U32 u32View);
  void vCorrectSelectorMenuItem(U32 u32View);

  // The check-list functions of the value items.
  static BOOLEAN bIsReadoutDataSourceSelected(U32 u32DataId);
  static BOOLEAN bSelectReadoutDataSource(U32 u32DataId);

  // The group (0 System .. 7 Wind) a value belongs to.
  static U32 u32GroupOf(U32 u32DataId);

  // ---- Tests ----
  U32 u32SlotCount(void) const { return m_u32SlotCount; }
  U32 u32Rebuilds(void) const { return m_u32Rebuilds; }
  U32 u32CurrentSlot(void) const { return m_CurrentSlotIndex; }
  // Forgets the view acted on, so the next rebuild runs.
  static void vResetForTest(void);

 private:
  CReadout();
  void vSetGroupLists(U32 u32View);
  void vRemoveValueItems(void);
  void vRemoveSelectors(void);
  void vRegisterValueItems(U32 u32Slot);

  U32 m_u32SlotCount = 0;
  const READOUTFCID* m_Fcid = nullptr;
  U32 m_CurrentSlotIndex = 0;
  LANG_TEXT m_BoxBChoices[READOUT_GROUPS] = {};
  U32 m_u32BoxBValues[READOUT_GROUPS] = {};
  U32 m_u32ChoicesB = 0;
  U32 m_u32CurrentView = 0;
  BOOLEAN m_bSubMenuItemActivated = FALSE;
  // Slot selectors registered (their count) and value rows registered.
  U32 m_u32SelectorsRegistered = 0;
  bool m_abValueRegistered[READOUT_VALUES] = {};
  U32 m_u32Rebuilds = 0;
  static U32 u32PreviousView;
};
