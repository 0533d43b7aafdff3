// Menu registration: builds the menu task's messages and posts them to its
// mailbox. No state is kept here; every field a function does not fill is 0.
#include "ui/u_menu.h"

#include <cstring>

#include "system/u_client.h"

namespace {

// Shared by all menu messages through bPost, so none of them outranks another in the mailbox. The
// value equals NORMAL_PRIORITY of the keyboard client; key events go out with 1 and overtake mail
// of this priority.
constexpr PRIORITY U_MENU_MSG_PRIORITY = 3;

// The menu task's mailbox, FALSE when "TMNU" is missing or not valid.
BOOLEAN bMenuMailbox(MBOX* pMbox) { return U_CLIENT_bFetchMailbox(FCID("TMNU"), pMbox); }

// Takes an untyped pointer so that one function serves all message types. The type was settled
// earlier by bSend, and from here on only the command id inside the message tells what it is.
BOOLEAN bPost(MBOX mbox, void* pMsg) { return U_CLIENT_bPost(mbox, pMsg, U_MENU_MSG_PRIORITY); }

// Looks up the mailbox, lets fill() complete a fresh message and posts it.
template <typename T, typename F>
BOOLEAN bSend(CMD_ID cmd, F fill) {
  MBOX mbox = 0;
  // The lookup comes before the message is made, so with "TMNU" missing the call ends with FALSE,
  // no message exists that would need releasing, and fill() is not run.
  if (!bMenuMailbox(&mbox)) return FALSE;
  // T and cmd are given separately and nothing here checks that they belong together. A new sender
  // must pair the command with the struct that the menu task expects for it.
  T* pMsg = U_CLIENT_pNewMessage<T>(cmd);
  // fill() runs inside this call and before the post. That is why the lambdas below may capture
  // their function's parameters by reference, and why no field is touched once the message has
  // been handed to the mailbox.
  fill(pMsg);
  // The result covers only the lookup and the posting. What the menu task does with the message
  // later is not reported back, so TRUE does not mean that the item is on the menu.
  return bPost(mbox, pMsg);
}

// ---- Descriptors ------------------------------------------------------------

MENU_DESCRIPTOR Descriptor(LANG_TEXT pMenuName, MENU_PRIORITY prio, MENU_USER_LEVEL level, MENU_CONTROL control) {
  MENU_DESCRIPTOR d;
  // Clears the parameters along with the common fields. The builders below rely on it: they set
  // only what their control uses, and whatever they leave out reaches the menu task as 0 or a null
  // pointer.
  std::memset(&d, 0, sizeof d);
  d.pMenuName = pMenuName;
  d.menuPriority = prio;
  d.menuUserLevel = level;
  // The control names the kind of item, and the builder that called must fill the member of
  // parameters that goes with it: M_SLIDER goes with parameters.slider, M_PROGRESS_BAR with
  // parameters.progress.
  d.control = control;
  return d;
}

// Builds an item that runs one function. The control is a parameter because the same fields serve
// M_ACTION and, for U_MENU_bRegisterHotSubMenuActionMenu, M_ACTION_HOT.
MENU_DESCRIPTOR Action(LANG_TEXT pMenuName, MENU_PRIORITY prio, MENU_USER_LEVEL level, MENU_CONTROL control,
                       MENU_FUNCTION fn, BOOLEAN bConfirm) {
  MENU_DESCRIPTOR d = Descriptor(pMenuName, prio, level, control);
  d.parameters.action.pt2Function = fn;
  d.parameters.action.confirm = bConfirm;
  return d;
}

// Builds an item offering several choices, each with a function. It serves both M_ACTION_LIST and
// M_ACTION_LIST_SHRUNKEN, which differ here in the control alone.
MENU_DESCRIPTOR ActionList(LANG_TEXT pMenuName, MENU_PRIORITY prio, MENU_USER_LEVEL level, MENU_CONTROL control,
                           const LANG_TEXT* pChoices, const MENU_FUNCTION* pFunctions, U32 u32Num,
                           FOURCHARID fcid, const BOOLEAN* pbConfirm) {
  MENU_DESCRIPTOR d = Descriptor(pMenuName, prio, level, control);
  M_ACTION_LIST_PARAMETERS& p = d.parameters.actionList;
  // Only the array addresses go into the descriptor, not the entries. The arrays must therefore
  // outlive the registering call, since the menu task gets the message through its mailbox; tables
  // with static storage meet this.
  p.pActionListChoices = pChoices;
  // One count stands for all the arrays: with u32Num = 3 the choices and the functions need three
  // entries each, and so does pbConfirm when it is given.
  p.numberChoices = u32Num;
  p.pt2Function = pFunctions;
  p.bIsActive = FALSE;
  p.FourCharId = fcid;
  // An array of flags, one level of indirection more than the single confirm flag of Action. It
  // may be null: U_MENU_bRegisterSubMenuActionListMenu passes no array at all.
  p.bConfirm = pbConfirm;
  return d;
}

// Builds a choice among u32Num values for the item fcid. The callers give either texts or icons
// and pass nullptr for the other, so text and icon selectors share M_SELECTION_BOX and differ only
// in which pointer is set.
MENU_DESCRIPTOR Selector(LANG_TEXT pMenuName, MENU_PRIORITY prio, MENU_USER_LEVEL level, FOURCHARID fcid,
                         U32 u32Num, const LANG_TEXT* pList, const ICON* const* pIcons, const U32* pValues) {
  MENU_DESCRIPTOR d = Descriptor(pMenuName, prio, level, M_SELECTION_BOX);
  M_SELECTION_BOX_PARAMETERS& p = d.parameters.selector;
  p.FourCharId = fcid;
  p.pSelectionList = pList;
  p.pSelectionIcons = pIcons;
  // Runs parallel to the texts or icons: with the values 10, 20 and 30, the second text belongs to
  // 20. As in the action list, only the address is stored, so the array has to stay in place.
  p.pSelectionValueArray = pValues;
  p.numberSelections = u32Num;
  return d;
}

// The fields the slider, progress bar and numeric entry have in common.
template <typename P>
void vFillValueControl(P& p, FOURCHARID fcid, const MENU_LIMITS* pLimits, LANG_TEXT pLeft, LANG_TEXT pRight,
                       LANG_TEXT pSuffix) {
  // A template because the three parameter structs are separate types that merely share these
  // field names. Renaming one of the fields in one struct breaks the build here rather than at run
  // time.
  p.FourCharId = fcid;
  // The suffix is the last argument but is stored first. All three texts have the same type, so
  // the compiler will not notice two of them being swapped in a call.
  p.valueStrSuffix = pSuffix;
  p.pCtrlTextLeft = pLeft;
  p.pCtrlTextRight = pRight;
  // Kept as a pointer, so the limits object must remain valid after the registering call has
  // returned.
  p.pLimits = pLimits;
}

// Covers three controls: M_SLIDER, M_SLIDER_IMMEDIATE and M_SLIDER_VARIABLE_STEP. They use the
// same parameters, and only the variable-step callers supply pLevels.
MENU_DESCRIPTOR Slider(LANG_TEXT pMenuName, MENU_PRIORITY prio, MENU_USER_LEVEL level, MENU_CONTROL control,
                       FOURCHARID fcid, const MENU_LIMITS* pLimits, const MENU_STEP_LEVELS* pLevels,
                       LANG_TEXT pLeft, LANG_TEXT pRight, LANG_TEXT pSuffix) {
  MENU_DESCRIPTOR d = Descriptor(pMenuName, prio, level, control);
  vFillValueControl(d.parameters.slider, fcid, pLimits, pLeft, pRight, pSuffix);
  // Null for the plain and the immediate slider. Set apart from vFillValueControl because the
  // progress bar and the numeric entry are not given any step levels.
  d.parameters.slider.pLevels = pLevels;
  return d;
}

// Same value fields as a slider but written to parameters.progress. The control is fixed here, as
// there is only one kind of progress bar.
MENU_DESCRIPTOR ProgBar(LANG_TEXT pMenuName, MENU_PRIORITY prio, MENU_USER_LEVEL level, FOURCHARID fcid,
                        const MENU_LIMITS* pLimits, LANG_TEXT pLeft, LANG_TEXT pRight, LANG_TEXT pSuffix) {
  MENU_DESCRIPTOR d = Descriptor(pMenuName, prio, level, M_PROGRESS_BAR);
  vFillValueControl(d.parameters.progress, fcid, pLimits, pLeft, pRight, pSuffix);
  return d;
}

// The numeric entry counterpart of ProgBar: same arguments, but M_NUMERIC_ENTRY and
// parameters.numEntry. Control and member have to be changed together.
MENU_DESCRIPTOR NumEntry(LANG_TEXT pMenuName, MENU_PRIORITY prio, MENU_USER_LEVEL level, FOURCHARID fcid,
                         const MENU_LIMITS* pLimits, LANG_TEXT pLeft, LANG_TEXT pRight, LANG_TEXT pSuffix) {
  MENU_DESCRIPTOR d = Descriptor(pMenuName, prio, level, M_NUMERIC_ENTRY);
  vFillValueControl(d.parameters.numEntry, fcid, pLimits, pLeft, pRight, pSuffix);
  return d;
}

// Builds an item that leads to other menus. The choices, names and icons are parallel arrays of
// u32Num entries, held by address like those of the action list.
MENU_DESCRIPTOR SubMenu(LANG_TEXT pMenuName, MENU_PRIORITY prio, MENU_USER_LEVEL level, MENU_CONTROL control,
                        const LANG_TEXT* pChoices, const LANG_TEXT* pNames, const ICON* const* pIcons, U32 u32Num,
                        MENU_FUNCTION fn) {
  MENU_DESCRIPTOR d = Descriptor(pMenuName, prio, level, control);
  M_SUB_MENU_PARAMETERS& p = d.parameters.submenu;
  p.pSubMenuChoices = pChoices;
  p.pSubMenuNames = pNames;
  p.pSubMenuIcons = pIcons;
  p.numberChoices = u32Num;
  // Null from all callers but U_MENU_bRegisterMainSubMenuWithAction, so a sub-menu item normally
  // carries no function of its own.
  p.pt2Function = fn;
  p.bIsActive = FALSE;
  return d;
}

// Builds an item whose check state is handled by two callbacks instead of a FOURCHARID item. It
// serves M_CHECK_LIST and M_CHECK_BOX alike.
MENU_DESCRIPTOR CheckList(LANG_TEXT pMenuName, MENU_PRIORITY prio, MENU_USER_LEVEL level, MENU_CONTROL control,
                          U32 u32Context, GET_CHECK_FUNC getCheck, SET_CHECK_FUNC setCheck) {
  MENU_DESCRIPTOR d = Descriptor(pMenuName, prio, level, control);
  // A plain number chosen by the registrant and stored next to the two callbacks, which lets one
  // pair of functions be registered for several items with different contexts.
  d.parameters.checkList.context = u32Context;
  d.parameters.checkList.getCheck = getCheck;
  d.parameters.checkList.setCheck = setCheck;
  return d;
}

// ---- Target groups ----------------------------------------------------------

BOOLEAN bHot(const MENU_DESCRIPTOR& d, const ICON* pIcon, LAYER_ID view, SPLIT_WINDOW_TYPE split) {
  // Leaves the three menu names null, so the item's place is given by view and split alone. The
  // address of d may be a temporary's, because the descriptor is copied into the message before
  // this call returns.
  return U_MENU_bRegisterMenuItem(nullptr, pIcon, &d, view, split, nullptr, nullptr);
}
// The quick setup menu has no name of its own in the message: SPLIT_QUICK_WINDOW together with
// USED_BY_ALL marks the target. The item goes without an icon.
BOOLEAN bQuick(const MENU_DESCRIPTOR& d) {
  return U_MENU_bRegisterMenuItem(nullptr, nullptr, &d, USED_BY_ALL, SPLIT_QUICK_WINDOW, nullptr, nullptr);
}
// The tab name marks the target, and the view is USED_BY_ALL with the full window. The icon
// defaults to none; only U_MENU_bRegisterMainSubMenuWithIcon supplies one.
BOOLEAN bMain(const MENU_DESCRIPTOR& d, LANG_TEXT pTabName, const ICON* pIcon = nullptr) {
  return U_MENU_bRegisterMenuItem(pTabName, pIcon, &d, USED_BY_ALL, SPLIT_FULL_WINDOW, nullptr, nullptr);
}
// The info menu's name goes into the last argument, with the tab and sub-menu names left null. In
// the wrong one of these three places it would still compile but address another kind of menu.
BOOLEAN bInfo(const MENU_DESCRIPTOR& d, LANG_TEXT pInfoMenuName) {
  return U_MENU_bRegisterMenuItem(nullptr, nullptr, &d, USED_BY_ALL, SPLIT_FULL_WINDOW, nullptr, pInfoMenuName);
}
// The sub-menu's name goes into the last argument but one, and the tab name stays null. Unlike the
// info group, this group passes an icon on.
BOOLEAN bSub(const MENU_DESCRIPTOR& d, LANG_TEXT pSubMenuName, const ICON* pIcon) {
  return U_MENU_bRegisterMenuItem(nullptr, pIcon, &d, USED_BY_ALL, SPLIT_FULL_WINDOW, pSubMenuName, nullptr);
}

// Shared by the ordinary and the floating registration, which use the same message struct. For a
// floating item the floating menu's name travels as pTabName.
void vFillItem(MSG_ADD_MENU_ITEM* p, LANG_TEXT pTabName, const ICON* pIcon, const MENU_DESCRIPTOR* pDescriptor,
               LAYER_ID view, SPLIT_WINDOW_TYPE split, LANG_TEXT pSubMenuName, LANG_TEXT pInfoMenuName) {
  p->pTabName = pTabName;
  p->view = view;
  p->splitType = split;
  p->pSubMenuName = pSubMenuName;
  p->pInfoMenuName = pInfoMenuName;
  p->pMenuIcon = pIcon;
  // A copy of the whole struct, which is why the builders can work with a descriptor on the stack.
  // The texts and arrays it points to are not copied. With no descriptor given, the field stays 0
  // and the message is still sent.
  if (pDescriptor != nullptr) p->descriptor = *pDescriptor;
}

}  // namespace

// ---- The common builders ----------------------------------------------------

BOOLEAN U_MENU_bRegisterMenuItem(LANG_TEXT pTabName, const ICON* pMenuIcon, const MENU_DESCRIPTOR* pDescriptor,
                                 LAYER_ID view, SPLIT_WINDOW_TYPE splitType, LANG_TEXT pSubMenuName,
                                 LANG_TEXT pInfoMenuName) {
  // The common end of the hot, quick, main, info and sub-menu functions. They all send
  // CMD_ID_REGISTER_MENU_ITEM, and the menu meant is told by the names, the view and the split
  // type in the message.
  return bSend<MSG_ADD_MENU_ITEM>(CMD_ID_REGISTER_MENU_ITEM, [&](MSG_ADD_MENU_ITEM* p) {
    vFillItem(p, pTabName, pMenuIcon, pDescriptor, view, splitType, pSubMenuName, pInfoMenuName);
  });
}

// Same message struct as an ordinary item under a different command. The command is what tells the
// receiver that pTabName holds a floating menu's name here and not a tab's.
BOOLEAN U_MENU_bRegisterFloatingMenuItem(LANG_TEXT pFloatingMenuName, const ICON* pMenuIcon,
                                         const MENU_DESCRIPTOR* pDescriptor) {
  return bSend<MSG_ADD_MENU_ITEM>(CMD_ID_REGISTER_FLOATING_MENU_ITEM, [&](MSG_ADD_MENU_ITEM* p) {
    vFillItem(p, pFloatingMenuName, pMenuIcon, pDescriptor, USED_BY_ALL, SPLIT_FULL_WINDOW, nullptr, nullptr);
  });
}

// Takes no menu name of its own, because this kind of menu consists of the one item described. It
// fills its own struct directly, as that struct has two more flags than the ordinary item.
BOOLEAN U_MENU_bRegisterSingleCenteredMenuItem(const ICON* pMenuIcon, const MENU_DESCRIPTOR* pDescriptor,
                                               BOOLEAN bDisplayMenu, BOOLEAN bLoopSelection) {
  return bSend<MSG_ADD_SINGLE_CENTERED_MENU_ITEM>(
      CMD_ID_REGISTER_SINGLE_CENTERED_MENU_ITEM, [&](MSG_ADD_SINGLE_CENTERED_MENU_ITEM* p) {
        // The item's name doubles as the name of the menu, so the name given to the activate and
        // unregister functions should be the same pMenuName. The test guards the read through the
        // pointer; without a descriptor the name is null.
        p->pTabName = pDescriptor != nullptr ? pDescriptor->pMenuName : nullptr;
        p->view = USED_BY_ALL;
        p->splitType = SPLIT_FULL_WINDOW;
        p->pMenuIcon = pMenuIcon;
        // Copied for the same reason as in vFillItem: the callers below pass the address of a
        // local variable.
        if (pDescriptor != nullptr) p->descriptor = *pDescriptor;
        p->bDisplayMenu = bDisplayMenu;
        p->bLoopSelection = bLoopSelection;
      });
}

// ---- Express (hot) menus ----------------------------------------------------

BOOLEAN U_MENU_bRegisterHotActionMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                      MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel,
                                      LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
  // The pattern of the whole group: a builder makes the descriptor, bHot adds icon, view and
  // split, and the message is posted. In this call bConfirm is a single flag for the single
  // function.
  return bHot(Action(pMenuName, menuPriority, userLevel, M_ACTION, p2Function, bConfirm), pMenuIcon, view,
              splitType);
}

// pActionListChoices and pt2Function must each hold u32numActionItems entries. Here bConfirm is
// the address of an array of flags, not a flag as in the action menu above.
BOOLEAN U_MENU_bRegisterHotActionListMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                          const LANG_TEXT* pActionListChoices, const MENU_FUNCTION* pt2Function,
                                          U32 u32numActionItems, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                          SPLIT_WINDOW_TYPE splitType, FOURCHARID FourCharId,
                                          const BOOLEAN* bConfirm) {
  return bHot(ActionList(pMenuName, menuPriority, userLevel, M_ACTION_LIST, pActionListChoices, pt2Function,
                         u32numActionItems, FourCharId, bConfirm),
              pMenuIcon, view, splitType);
}

// Differs from U_MENU_bRegisterHotActionListMenu only in sending M_ACTION_LIST_SHRUNKEN; a change
// to the arguments of one normally belongs in the other as well.
BOOLEAN U_MENU_bRegisterHotActionListShrunkenMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon,
                                                  MENU_PRIORITY menuPriority, const LANG_TEXT* pActionListChoices,
                                                  const MENU_FUNCTION* pt2Function, U32 u32numActionItems,
                                                  MENU_USER_LEVEL userLevel, LAYER_ID view,
                                                  SPLIT_WINDOW_TYPE splitType, FOURCHARID FourCharId,
                                                  const BOOLEAN* bConfirm) {
  return bHot(ActionList(pMenuName, menuPriority, userLevel, M_ACTION_LIST_SHRUNKEN, pActionListChoices,
                         pt2Function, u32numActionItems, FourCharId, bConfirm),
              pMenuIcon, view, splitType);
}

// The nullptr stands in the place of the text list, so the icons alone depict the choices. The
// values still decide what each choice means.
BOOLEAN U_MENU_bRegisterHotIconSelectorMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                            FOURCHARID FourCharId, U32 numSelctions,
                                            const ICON* const* pSelectionIcons, const U32* pSelectionValues,
                                            MENU_USER_LEVEL userLevel, LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
  return bHot(Selector(pMenuName, menuPriority, userLevel, FourCharId, numSelctions, nullptr, pSelectionIcons,
                       pSelectionValues),
              pMenuIcon, view, splitType);
}

// The limits are passed by address and have to outlive the call. The left text, right text and
// suffix go through in that order.
BOOLEAN U_MENU_bRegisterHotNumEntryMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                        FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                        LANG_TEXT pControlTextLeft, LANG_TEXT pControlTextRight,
                                        LANG_TEXT pValueSuffix, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                        SPLIT_WINDOW_TYPE splitType) {
  return bHot(NumEntry(pMenuName, menuPriority, userLevel, FourCharId, pLimits, pControlTextLeft, pControlTextRight,
                       pValueSuffix),
              pMenuIcon, view, splitType);
}

// Takes the same arguments as the numeric entry above and differs only in the builder, so the
// control that appears depends on which of the two functions is called.
BOOLEAN U_MENU_bRegisterHotProgBarMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                       FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                       LANG_TEXT pControlTextLeft, LANG_TEXT pControlTextRight,
                                       LANG_TEXT pValueSuffix, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                       SPLIT_WINDOW_TYPE splitType) {
  return bHot(ProgBar(pMenuName, menuPriority, userLevel, FourCharId, pLimits, pControlTextLeft, pControlTextRight,
                      pValueSuffix),
              pMenuIcon, view, splitType);
}

// The text counterpart of the icon selector: here the nullptr stands in the icon place. The two
// pointers have different types, so swapping them does not compile.
BOOLEAN U_MENU_bRegisterHotSelectorMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                        FOURCHARID FourCharId, U32 numSelctions, const LANG_TEXT* pSelectionList,
                                        const U32* pSelectionValues, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                        SPLIT_WINDOW_TYPE splitType) {
  return bHot(Selector(pMenuName, menuPriority, userLevel, FourCharId, numSelctions, pSelectionList, nullptr,
                       pSelectionValues),
              pMenuIcon, view, splitType);
}

// The nullptr before the control texts is the step-level table, which a plain slider does not use.
BOOLEAN U_MENU_bRegisterHotSliderMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                      FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                      LANG_TEXT pControlTextLeft, LANG_TEXT pControlTextRight,
                                      LANG_TEXT pValueSuffix, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                      SPLIT_WINDOW_TYPE splitType) {
  return bHot(Slider(pMenuName, menuPriority, userLevel, M_SLIDER, FourCharId, pLimits, nullptr, pControlTextLeft,
                     pControlTextRight, pValueSuffix),
              pMenuIcon, view, splitType);
}

// The one hot slider that passes pLevels. Like pLimits, the table is stored by address and must
// stay valid after the call.
BOOLEAN U_MENU_bRegisterHotVarStepSliderMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                             FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                             const MENU_STEP_LEVELS* pLevels, LANG_TEXT pControlTextLeft,
                                             LANG_TEXT pControlTextRight, LANG_TEXT pValueSuffix,
                                             MENU_USER_LEVEL userLevel, LAYER_ID view,
                                             SPLIT_WINDOW_TYPE splitType) {
  return bHot(Slider(pMenuName, menuPriority, userLevel, M_SLIDER_VARIABLE_STEP, FourCharId, pLimits, pLevels,
                     pControlTextLeft, pControlTextRight, pValueSuffix),
              pMenuIcon, view, splitType);
}

// Takes the same arguments as U_MENU_bRegisterHotSliderMenu. M_SLIDER_IMMEDIATE is the only
// difference in the message that results.
BOOLEAN U_MENU_bRegisterHotImmediateSliderMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon,
                                               MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                               const MENU_LIMITS* pLimits, LANG_TEXT pControlTextLeft,
                                               LANG_TEXT pControlTextRight, LANG_TEXT pValueSuffix,
                                               MENU_USER_LEVEL userLevel, LAYER_ID view,
                                               SPLIT_WINDOW_TYPE splitType) {
  return bHot(Slider(pMenuName, menuPriority, userLevel, M_SLIDER_IMMEDIATE, FourCharId, pLimits, nullptr,
                     pControlTextLeft, pControlTextRight, pValueSuffix),
              pMenuIcon, view, splitType);
}

// The missing arrow is expressed only by the control, M_SUB_MENU_HOT in place of M_SUB_MENU. The
// rest of the message equals that of U_MENU_bRegisterHotSubMenu.
BOOLEAN U_MENU_bRegisterHotSubMenuWithNoArrow(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                              const LANG_TEXT* pSumMenuChoices, const LANG_TEXT* pSumMenuNames,
                                              const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                              MENU_USER_LEVEL userLevel, LAYER_ID view,
                                              SPLIT_WINDOW_TYPE splitType) {
  return bHot(SubMenu(pMenuName, menuPriority, userLevel, M_SUB_MENU_HOT, pSumMenuChoices, pSumMenuNames,
                      pSubMenuIcons, u32numSubMenus, nullptr),
              pMenuIcon, view, splitType);
}

// The sub-menus are referred to by name: pSumMenuChoices, pSumMenuNames and pSubMenuIcons run in
// parallel over u32numSubMenus entries. The final nullptr means that the item has no function of
// its own.
BOOLEAN U_MENU_bRegisterHotSubMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                   const LANG_TEXT* pSumMenuChoices, const LANG_TEXT* pSumMenuNames,
                                   const ICON* const* pSubMenuIcons, U32 u32numSubMenus, MENU_USER_LEVEL userLevel,
                                   LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
  return bHot(SubMenu(pMenuName, menuPriority, userLevel, M_SUB_MENU, pSumMenuChoices, pSumMenuNames, pSubMenuIcons,
                      u32numSubMenus, nullptr),
              pMenuIcon, view, splitType);
}

// ---- The quick setup menu ---------------------------------------------------

BOOLEAN U_MENU_bRegisterQuickSliderMenu(LANG_TEXT pMenuName, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                        const MENU_LIMITS* pLimits, LANG_TEXT pControlTextLeft,
                                        LANG_TEXT pControlTextRight, LANG_TEXT pValueSuffix,
                                        MENU_USER_LEVEL userLevel) {
  // The quick group has no icon, view or split parameters, since bQuick fixes them. The descriptor
  // is the same as that of the hot slider with equal arguments.
  return bQuick(Slider(pMenuName, menuPriority, userLevel, M_SLIDER, FourCharId, pLimits, nullptr, pControlTextLeft,
                       pControlTextRight, pValueSuffix));
}

// Offers text choices only; this group has no icon variant. With two choices, numSelctions is 2
// and both the text list and the value list need two entries.
BOOLEAN U_MENU_bRegisterQuickSelectorMenu(LANG_TEXT pMenuName, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                          U32 numSelctions, const LANG_TEXT* pSelectionList,
                                          const U32* pSelectionValues, MENU_USER_LEVEL userLevel) {
  return bQuick(
      Selector(pMenuName, menuPriority, userLevel, FourCharId, numSelctions, pSelectionList, nullptr, pSelectionValues));
}

// Passes the step levels and M_SLIDER_VARIABLE_STEP together. One without the other would not
// match what the other callers of Slider send.
BOOLEAN U_MENU_bRegisterQuickVarStepSliderMenu(LANG_TEXT pMenuName, MENU_PRIORITY menuPriority,
                                               FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                               const MENU_STEP_LEVELS* pLevels, LANG_TEXT pControlTextLeft,
                                               LANG_TEXT pControlTextRight, LANG_TEXT pValueSuffix,
                                               MENU_USER_LEVEL userLevel) {
  return bQuick(Slider(pMenuName, menuPriority, userLevel, M_SLIDER_VARIABLE_STEP, FourCharId, pLimits, pLevels,
                       pControlTextLeft, pControlTextRight, pValueSuffix));
}

// ---- Info menus -------------------------------------------------------------

BOOLEAN U_MENU_bRegisterInfoActionListMenu(LANG_TEXT pMenuName, LANG_TEXT pInfoMenuName, MENU_PRIORITY menuPriority,
                                           const LANG_TEXT* pActionListChoices, const MENU_FUNCTION* pt2Function,
                                           U32 u32numActionItems, MENU_USER_LEVEL userLevel, FOURCHARID fourCharId,
                                           const BOOLEAN* bConfirm) {
  // The info menu's name is kept out of the descriptor and handed to bInfo, so the descriptor
  // itself is the same as for a main or hot action list.
  return bInfo(ActionList(pMenuName, menuPriority, userLevel, M_ACTION_LIST, pActionListChoices, pt2Function,
                          u32numActionItems, fourCharId, bConfirm),
               pInfoMenuName);
}

// Both names have the same type and the item's name comes first. Swapped names would compile and
// send the item to a menu called by the item's own name.
BOOLEAN U_MENU_bRegisterInfoActionMenu(LANG_TEXT pMenuName, LANG_TEXT pInfoMenuName, MENU_PRIORITY menuPriority,
                                       MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel) {
  return bInfo(Action(pMenuName, menuPriority, userLevel, M_ACTION, p2Function, bConfirm), pInfoMenuName);
}

// ---- Main-menu tabs ---------------------------------------------------------

BOOLEAN U_MENU_bRegisterMainActionMenu(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                       MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel) {
  // The tab is referred to by name only. Nothing here checks that it was registered with
  // U_MENU_bRegisterTab, so that order is up to the caller.
  return bMain(Action(pMenuName, menuPriority, userLevel, M_ACTION, p2Function, bConfirm), pTabName);
}

// The same descriptor as the info action list, but addressed to a tab. bConfirm is again an array
// of flags or null.
BOOLEAN U_MENU_bRegisterMainActionListMenu(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                           const LANG_TEXT* pActionListChoices, const MENU_FUNCTION* pt2Function,
                                           U32 u32numActionItems, MENU_USER_LEVEL userLevel, FOURCHARID fourCharId,
                                           const BOOLEAN* bConfirm) {
  return bMain(ActionList(pMenuName, menuPriority, userLevel, M_ACTION_LIST, pActionListChoices, pt2Function,
                          u32numActionItems, fourCharId, bConfirm),
               pTabName);
}

// Has no menu icon parameter: the icons given here picture the choices and travel in the
// descriptor, while the item's own icon stays null by the default of bMain.
BOOLEAN U_MENU_bRegisterMainIconSelectorMenu(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                             FOURCHARID FourCharId, U32 numSelctions,
                                             const ICON* const* pSelectionIcons, const U32* pSelectionValues,
                                             MENU_USER_LEVEL userLevel) {
  return bMain(Selector(pMenuName, menuPriority, userLevel, FourCharId, numSelctions, nullptr, pSelectionIcons,
                        pSelectionValues),
               pTabName);
}

// FourCharId says which item the entry works on, and pLimits bounds it by reference. The function
// stores neither a value nor a copy of the limits.
BOOLEAN U_MENU_bRegisterMainNumEntryMenu(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                         FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                         LANG_TEXT pControlTextLeft, LANG_TEXT pControlTextRight,
                                         LANG_TEXT pValueSuffix, MENU_USER_LEVEL userLevel) {
  return bMain(NumEntry(pMenuName, menuPriority, userLevel, FourCharId, pLimits, pControlTextLeft,
                        pControlTextRight, pValueSuffix),
               pTabName);
}

// Only the builder separates this from the numeric entry above; the tab addressing is identical.
BOOLEAN U_MENU_bRegisterMainProgBarMenu(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                        FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                        LANG_TEXT pControlTextLeft, LANG_TEXT pControlTextRight,
                                        LANG_TEXT pValueSuffix, MENU_USER_LEVEL userLevel) {
  return bMain(ProgBar(pMenuName, menuPriority, userLevel, FourCharId, pLimits, pControlTextLeft, pControlTextRight,
                       pValueSuffix),
               pTabName);
}

// The text list fills the place that the icon selector leaves null. Values and texts are matched
// by position, so reordering one list means reordering the other.
BOOLEAN U_MENU_bRegisterMainSelectorMenu(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                         FOURCHARID FourCharId, U32 numSelctions, const LANG_TEXT* pSelectionList,
                                         const U32* pSelectionValues, MENU_USER_LEVEL userLevel) {
  return bMain(Selector(pMenuName, menuPriority, userLevel, FourCharId, numSelctions, pSelectionList, nullptr,
                        pSelectionValues),
               pTabName);
}

// Sends M_SLIDER without step levels; a slider that needs them goes through
// U_MENU_bRegisterMainVarStepSliderMenu.
BOOLEAN U_MENU_bRegisterMainSliderMenu(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                       FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                       LANG_TEXT pControlTextLeft, LANG_TEXT pControlTextRight,
                                       LANG_TEXT pValueSuffix, MENU_USER_LEVEL userLevel) {
  return bMain(Slider(pMenuName, menuPriority, userLevel, M_SLIDER, FourCharId, pLimits, nullptr, pControlTextLeft,
                      pControlTextRight, pValueSuffix),
               pTabName);
}

// pLevels sits between the limits and the control texts, both here and in Slider. Its own pointer
// type lets the compiler catch a misplaced argument, which it cannot do for the three texts after
// it.
BOOLEAN U_MENU_bRegisterMainVarStepSliderMenu(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                              FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                              const MENU_STEP_LEVELS* pLevels, LANG_TEXT pControlTextLeft,
                                              LANG_TEXT pControlTextRight, LANG_TEXT pValueSuffix,
                                              MENU_USER_LEVEL userLevel) {
  return bMain(Slider(pMenuName, menuPriority, userLevel, M_SLIDER_VARIABLE_STEP, FourCharId, pLimits, pLevels,
                      pControlTextLeft, pControlTextRight, pValueSuffix),
               pTabName);
}

// The only main-menu function that hands bMain an icon. pMenuIcon belongs to the item itself,
// whereas pSubMenuIcons is the array for the entries behind it.
BOOLEAN U_MENU_bRegisterMainSubMenuWithIcon(LANG_TEXT pMenuName, LANG_TEXT pTabName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, const LANG_TEXT* pSumMenuChoices,
                                            const LANG_TEXT* pSumMenuNames, const ICON* const* pSubMenuIcons,
                                            U32 u32numSubMenus, MENU_USER_LEVEL userLevel) {
  return bMain(SubMenu(pMenuName, menuPriority, userLevel, M_SUB_MENU, pSumMenuChoices, pSumMenuNames, pSubMenuIcons,
                       u32numSubMenus, nullptr),
               pTabName, pMenuIcon);
}

// Equal to the function above called with a null pMenuIcon, since the default argument of bMain
// gives the same message.
BOOLEAN U_MENU_bRegisterMainSubMenu(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                    const LANG_TEXT* pSumMenuChoices, const LANG_TEXT* pSumMenuNames,
                                    const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                    MENU_USER_LEVEL userLevel) {
  return bMain(SubMenu(pMenuName, menuPriority, userLevel, M_SUB_MENU, pSumMenuChoices, pSumMenuNames, pSubMenuIcons,
                       u32numSubMenus, nullptr),
               pTabName);
}

// The only sub-menu registration that fills pt2Function. A null p2Function makes the message the
// same as that of U_MENU_bRegisterMainSubMenu.
BOOLEAN U_MENU_bRegisterMainSubMenuWithAction(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                              const LANG_TEXT* pSumMenuChoices, const LANG_TEXT* pSumMenuNames,
                                              const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                              MENU_USER_LEVEL userLevel, MENU_FUNCTION p2Function) {
  return bMain(SubMenu(pMenuName, menuPriority, userLevel, M_SUB_MENU, pSumMenuChoices, pSumMenuNames, pSubMenuIcons,
                       u32numSubMenus, p2Function),
               pTabName);
}

// ---- Named sub-menus --------------------------------------------------------

BOOLEAN U_MENU_bRegisterSubMenuActionMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                          MENU_PRIORITY menuPriority, MENU_FUNCTION p2Function, BOOLEAN bConfirm,
                                          MENU_USER_LEVEL userLevel) {
  // In this group the item's name comes first and the sub-menu that receives it second. bSub takes
  // the sub-menu's name and then the icon.
  return bSub(Action(pMenuName, menuPriority, userLevel, M_ACTION, p2Function, bConfirm), pSubMenuName, pMenuIcon);
}

// The word Hot refers to the control M_ACTION_HOT, not to the target: the item still goes to the
// named sub-menu through bSub, with USED_BY_ALL and the full window, and not to an express menu.
BOOLEAN U_MENU_bRegisterHotSubMenuActionMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                             MENU_PRIORITY menuPriority, MENU_FUNCTION p2Function, BOOLEAN bConfirm,
                                             MENU_USER_LEVEL userLevel) {
  return bSub(Action(pMenuName, menuPriority, userLevel, M_ACTION_HOT, p2Function, bConfirm), pSubMenuName,
              pMenuIcon);
}

// Unlike the hot, info and main versions, this one has no confirm parameter. The nullptr at the
// end of the builder call leaves the flag array out for all choices.
BOOLEAN U_MENU_bRegisterSubMenuActionListMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                              MENU_PRIORITY menuPriority, const LANG_TEXT* pActionListChoices,
                                              const MENU_FUNCTION* pt2Function, U32 u32numActionItems,
                                              MENU_USER_LEVEL userLevel, FOURCHARID FourCharId) {
  return bSub(ActionList(pMenuName, menuPriority, userLevel, M_ACTION_LIST, pActionListChoices, pt2Function,
                         u32numActionItems, FourCharId, nullptr),
              pSubMenuName, pMenuIcon);
}

// Two kinds of icon meet here: pSelectionIcons goes into the descriptor for the choices, and
// pMenuIcon goes beside it for the item itself.
BOOLEAN U_MENU_bRegisterSubMenuIconSelectorMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                                MENU_PRIORITY menuPriority, FOURCHARID FourCharId, U32 numSelctions,
                                                const ICON* const* pSelectionIcons, const U32* pSelectionValues,
                                                MENU_USER_LEVEL userLevel) {
  return bSub(Selector(pMenuName, menuPriority, userLevel, FourCharId, numSelctions, nullptr, pSelectionIcons,
                       pSelectionValues),
              pSubMenuName, pMenuIcon);
}

// The descriptor matches that of the hot and main numeric entries; the sub-menu's name and the
// icon are added only in bSub.
BOOLEAN U_MENU_bRegisterSubMenuNumEntryMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                            const MENU_LIMITS* pLimits, LANG_TEXT pControlTextLeft,
                                            LANG_TEXT pControlTextRight, LANG_TEXT pValueSuffix,
                                            MENU_USER_LEVEL userLevel) {
  return bSub(NumEntry(pMenuName, menuPriority, userLevel, FourCharId, pLimits, pControlTextLeft, pControlTextRight,
                       pValueSuffix),
              pSubMenuName, pMenuIcon);
}

// As with the numeric entry, the value itself is not passed. The message names the item by
// FourCharId and supplies limits and texts around it.
BOOLEAN U_MENU_bRegisterSubMenuProgBarMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                           MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                           const MENU_LIMITS* pLimits, LANG_TEXT pControlTextLeft,
                                           LANG_TEXT pControlTextRight, LANG_TEXT pValueSuffix,
                                           MENU_USER_LEVEL userLevel) {
  return bSub(ProgBar(pMenuName, menuPriority, userLevel, FourCharId, pLimits, pControlTextLeft, pControlTextRight,
                      pValueSuffix),
              pSubMenuName, pMenuIcon);
}

// Text choices, with the icon array left null in the builder call. pMenuIcon is unaffected by
// that, being the icon of the item.
BOOLEAN U_MENU_bRegisterSubMenuSelectorMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, FOURCHARID FourCharId, U32 numSelctions,
                                            const LANG_TEXT* pSelectionList, const U32* pSelectionValues,
                                            MENU_USER_LEVEL userLevel) {
  return bSub(Selector(pMenuName, menuPriority, userLevel, FourCharId, numSelctions, pSelectionList, nullptr,
                       pSelectionValues),
              pSubMenuName, pMenuIcon);
}

// This group has plain sliders only. A variable-step one would need M_SLIDER_VARIABLE_STEP and a
// level table in place of the nullptr.
BOOLEAN U_MENU_bRegisterSubMenuSliderMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                          MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                          const MENU_LIMITS* pLimits, LANG_TEXT pControlTextLeft,
                                          LANG_TEXT pControlTextRight, LANG_TEXT pValueSuffix,
                                          MENU_USER_LEVEL userLevel) {
  return bSub(Slider(pMenuName, menuPriority, userLevel, M_SLIDER, FourCharId, pLimits, nullptr, pControlTextLeft,
                     pControlTextRight, pValueSuffix),
              pSubMenuName, pMenuIcon);
}

// The callbacks are stored as function pointers for the menu task, so they must not count on
// running within this call or in the registering task.
BOOLEAN U_MENU_bRegisterSubMenuCheckListMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                             MENU_PRIORITY menuPriority, U32 u32Context, GET_CHECK_FUNC getCheck,
                                             SET_CHECK_FUNC setCheck, MENU_USER_LEVEL userLevel) {
  return bSub(CheckList(pMenuName, menuPriority, userLevel, M_CHECK_LIST, u32Context, getCheck, setCheck),
              pSubMenuName, pMenuIcon);
}

// Takes the same arguments as the check list above; only M_CHECK_BOX in place of M_CHECK_LIST
// tells the two apart in the message.
BOOLEAN U_MENU_bRegisterSubMenuCheckBoxMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, U32 u32Context, GET_CHECK_FUNC getCheck,
                                            SET_CHECK_FUNC setCheck, MENU_USER_LEVEL userLevel) {
  return bSub(CheckList(pMenuName, menuPriority, userLevel, M_CHECK_BOX, u32Context, getCheck, setCheck),
              pSubMenuName, pMenuIcon);
}

// Puts a sub-menu inside a sub-menu: pSubMenuName is the parent that receives the item, while
// pSumMenuNames lists the menus that the item leads to.
BOOLEAN U_MENU_bRegisterSubMenuSubMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                       MENU_PRIORITY menuPriority, const LANG_TEXT* pSumMenuChoices,
                                       const LANG_TEXT* pSumMenuNames, const ICON* const* pSubMenuIcons,
                                       U32 u32numSubMenus, MENU_USER_LEVEL userLevel) {
  return bSub(SubMenu(pMenuName, menuPriority, userLevel, M_SUB_MENU, pSumMenuChoices, pSumMenuNames, pSubMenuIcons,
                      u32numSubMenus, nullptr),
              pSubMenuName, pMenuIcon);
}

// ---- Floating menus ---------------------------------------------------------

BOOLEAN U_MENU_bRegisterFloatingMenuActionExtItem(LANG_TEXT pFloatingMenuName, LANG_TEXT pFloatingMenuItemName,
                                                  const ICON* pFloatingMenuItemIcon, BOOLEAN bDispIconAlways,
                                                  BOOLEAN bDispIconOnly, MENU_PRIORITY menuItemPriority,
                                                  MENU_FUNCTION p2Function, BOOLEAN bConfirm,
                                                  MENU_USER_LEVEL userLevel) {
  // Built by hand rather than with Action, because M_ACTION_EXT has its own parameter struct with
  // two icon flags that Action does not know.
  MENU_DESCRIPTOR d = Descriptor(pFloatingMenuItemName, menuItemPriority, userLevel, M_ACTION_EXT);
  d.parameters.actionExt.pt2Function = p2Function;
  d.parameters.actionExt.confirm = bConfirm;
  // Both flags are passed on as given. They are not checked against each other or against a null
  // icon.
  d.parameters.actionExt.bDispIconAlways = bDispIconAlways;
  d.parameters.actionExt.bDispIconOnly = bDispIconOnly;
  // In the floating group the menu's name comes first and the item's second, the reverse of the
  // main and sub-menu groups. The item's name is already in the descriptor.
  return U_MENU_bRegisterFloatingMenuItem(pFloatingMenuName, pFloatingMenuItemIcon, &d);
}

// Reuses the ordinary slider descriptor; only the command and the meaning of the name field make
// it a floating item. There is no view or split to choose.
BOOLEAN U_MENU_bRegisterFloatingMenuSliderItem(LANG_TEXT pFloatingMenuName, LANG_TEXT pSliderName,
                                               const ICON* pFloatingMenuItemIcon, MENU_PRIORITY menuPriority,
                                               FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                               LANG_TEXT pControlTextLeft, LANG_TEXT pControlTextRight,
                                               LANG_TEXT pValueSuffix, MENU_USER_LEVEL userLevel) {
  MENU_DESCRIPTOR d = Slider(pSliderName, menuPriority, userLevel, M_SLIDER, FourCharId, pLimits, nullptr,
                             pControlTextLeft, pControlTextRight, pValueSuffix);
  return U_MENU_bRegisterFloatingMenuItem(pFloatingMenuName, pFloatingMenuItemIcon, &d);
}

BOOLEAN U_MENU_bRegisterFloatingMenuAngleAdjustItem(LANG_TEXT pFloatingMenuName, LANG_TEXT pMenuItemName,
                                                    const ICON* pItemIcon, MENU_FUNCTION fnCbOnInfo,
                                                    MENU_PRIORITY menuPriority, FOURCHARID FourCharId, S32 s32MinVal,
                                                    S32 s32MaxVal, S32 s32StepVal, BOOLEAN bWrapOver,
                                                    LANG_TEXT pChkItemName, const ICON* pChkIcon,
                                                    MENU_USER_LEVEL userLevel) {
  // No shared builder exists for this control, so the fields are set here on top of the cleared
  // descriptor.
  MENU_DESCRIPTOR d = Descriptor(pMenuItemName, menuPriority, userLevel, M_ANGLE_ADJUST);
  M_ANGLE_ADJUST_PARAMETERS& p = d.parameters.angleadjust;
  p.FourCharId = FourCharId;
  // The range and the step are wrapped and stored by value, unlike the MENU_LIMITS pointer of the
  // sliders, so the caller has nothing to keep alive for them. They are signed, so a range such as
  // -90 to 90 in steps of 5 can be given.
  p.minValue = DB_VALUE_S32(s32MinVal);
  p.maxValue = DB_VALUE_S32(s32MaxVal);
  p.stepValue = DB_VALUE_S32(s32StepVal);
  // Passed on as it is, without a check that the step divides the range or that the minimum lies
  // below the maximum.
  p.bWrapOver = bWrapOver;
  // Name and icon of a second element within the same item, separate from pMenuItemName and
  // pItemIcon. Both are stored as pointers.
  p.pChkItemName = pChkItemName;
  p.pChkIcon = pChkIcon;
  p.fnCbOnInfo = fnCbOnInfo;
  return U_MENU_bRegisterFloatingMenuItem(pFloatingMenuName, pItemIcon, &d);
}

// ---- The single-centred menu ------------------------------------------------

BOOLEAN U_MENU_bRegisterSingleCenteredMenuSelectorMenu(LANG_TEXT pMenuName, FOURCHARID FourCharId,
                                                       U32 u32numSelections, const LANG_TEXT* pSelectionList,
                                                       const U32* pSelectionValues, BOOLEAN bDisplayMenu,
                                                       BOOLEAN bLoopValues) {
  // Priority and user level are fixed to MENU_PRIORITY_0 and M_BASIC, because this group takes
  // neither as a parameter.
  MENU_DESCRIPTOR d = Selector(pMenuName, MENU_PRIORITY_0, M_BASIC, FourCharId, u32numSelections, pSelectionList,
                               nullptr, pSelectionValues);
  // No icon for this version. bLoopValues arrives in the message as bLoopSelection, the same flag
  // under another name.
  return U_MENU_bRegisterSingleCenteredMenuItem(nullptr, &d, bDisplayMenu, bLoopValues);
}

// The only one of the three single-centred functions with an icon parameter; the selector and the
// plain slider pass nullptr in its place.
BOOLEAN U_MENU_bRegisterSingleCenteredMenuVarStepSliderMenu(LANG_TEXT pMenuName, const ICON* pIcon,
                                                            FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                                            const MENU_STEP_LEVELS* pLevels,
                                                            LANG_TEXT pControlTextLeft, LANG_TEXT pControlTextRight,
                                                            LANG_TEXT pValueSuffix, BOOLEAN bDisplayMenu,
                                                            BOOLEAN bLoopValues) {
  MENU_DESCRIPTOR d = Slider(pMenuName, MENU_PRIORITY_0, M_BASIC, M_SLIDER_VARIABLE_STEP, FourCharId, pLimits,
                             pLevels, pControlTextLeft, pControlTextRight, pValueSuffix);
  // d is a local variable, which is enough because the descriptor is copied into the message
  // before the call returns. pLimits and pLevels are not copied and must live on.
  return U_MENU_bRegisterSingleCenteredMenuItem(pIcon, &d, bDisplayMenu, bLoopValues);
}

// The plain slider version: no step levels and no icon. pMenuName becomes the name of the item and
// of the menu, as it does for the other two.
BOOLEAN U_MENU_bRegisterSingleCenteredMenuSliderMenu(LANG_TEXT pMenuName, FOURCHARID FourCharId,
                                                     const MENU_LIMITS* pLimits, LANG_TEXT pControlTextLeft,
                                                     LANG_TEXT pControlTextRight, LANG_TEXT pValueSuffix,
                                                     BOOLEAN bDisplayMenu, BOOLEAN bLoopValues) {
  MENU_DESCRIPTOR d = Slider(pMenuName, MENU_PRIORITY_0, M_BASIC, M_SLIDER, FourCharId, pLimits, nullptr,
                             pControlTextLeft, pControlTextRight, pValueSuffix);
  return U_MENU_bRegisterSingleCenteredMenuItem(nullptr, &d, bDisplayMenu, bLoopValues);
}

// ---- Menus, removal and control ---------------------------------------------

BOOLEAN U_MENU_bRegisterTab(LANG_TEXT pTabName, TAB_PRIORITY priority, const ICON* pTabIcon,
                            MENU_USER_LEVEL userLevel) {
  // Announces the tab itself, without items. Those follow in messages of their own that repeat
  // pTabName, so both sides have to use the same name.
  return bSend<MSG_ADD_MENU_TAB>(CMD_ID_REGISTER_MENU_TAB, [&](MSG_ADD_MENU_TAB* p) {
    p->pTabName = pTabName;
    p->priority = priority;
    p->pTabIcon = pTabIcon;
    p->menuUserLevel = userLevel;
  });
}

// Announces a sub-menu that the functions taking pSubMenuName can then address. The item that
// opens it is registered separately, with one of the sub-menu item functions.
BOOLEAN U_MENU_bRegisterSubMenu(LANG_TEXT pSubMenuName, MENU_PRIORITY priority, const ICON* pMenuIcon,
                                MENU_USER_LEVEL userLevel) {
  return bSend<MSG_ADD_SUB_MENU>(CMD_ID_REGISTER_SUB_MENU, [&](MSG_ADD_SUB_MENU* p) {
    p->pSubMenuName = pSubMenuName;
    // The message field has the tab priority type, so the cast is needed to compile. It keeps the
    // number and does not map one scale to the other.
    p->priority = static_cast<TAB_PRIORITY>(priority);
    p->pMenuIcon = pMenuIcon;
    p->menuUserLevel = userLevel;
  });
}

// An express menu has no name: view and split type identify it, and the hot item functions must
// give the same pair to reach it.
BOOLEAN U_MENU_bRegisterExpressMenu(LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
  return bSend<MSG_ADD_HOT_MENU>(CMD_ID_REGISTER_HOT_MENU, [&](MSG_ADD_HOT_MENU* p) {
    p->view = view;
    p->type = splitType;
  });
}

// The title is also the key: the info item functions and U_MENU_ActivateInfoMenu refer to the menu
// by this name.
BOOLEAN U_MENU_bRegisterInfoMenu(LANG_TEXT pMenuTitle) {
  return bSend<MSG_ADD_INFO_MENU>(CMD_ID_REGISTER_INFO_MENU,
                                  [&](MSG_ADD_INFO_MENU* p) { p->pInfoMenuName = pMenuTitle; });
}

// pMenuTitle identifies the menu for its items, its activation and its removal. pStrAltName is a
// separate, optional C string to be shown.
BOOLEAN U_MENU_bRegisterFloatingMenu(LANG_TEXT pMenuTitle, MENU_FUNCTION fnCbOnGoTo, MENU_FUNCTION fnCbOnExit,
                                     BOOLEAN bDisplayAltName, const char* pStrAltName) {
  return bSend<MSG_ADD_FLOATING_MENU>(CMD_ID_REGISTER_FLOATING_MENU, [&](MSG_ADD_FLOATING_MENU* p) {
    p->pFloatingMenuName = pMenuTitle;
    // Two optional callbacks for the go-to and exit keys. They are stored as given, so a null
    // pointer reaches the menu task as null.
    p->GoToKeyHandler = fnCbOnGoTo;
    p->ExitKeyHandler = fnCbOnExit;
    // The alternative name is copied into the message, unlike the title, so the caller may reuse
    // its buffer as soon as the call returns. The test is needed because strncpy must not be given
    // a null source.
    if (pStrAltName != nullptr) {
      p->bDisplayAltName = bDisplayAltName;
      // At most 19 characters and the terminator; a shorter name stops at its own end.
      std::strncpy(p->aStrAltName, pStrAltName, MENU_ALT_NAME_SIZE - 1);
      // strncpy writes no terminator when the source fills the whole count. A name of 25
      // characters gives 19 copied ones at indexes 0 to 18, and this line ends the string at index
      // 19.
      p->aStrAltName[MENU_ALT_NAME_SIZE - 1] = 0;
    } else {
      // Overrides the caller's flag: asking for the alternative name without supplying one would
      // otherwise announce an empty text for display.
      p->bDisplayAltName = FALSE;
    }
  });
}

// The name is the only key, so it must be the title that was used at registration. Items are not
// named in the message.
BOOLEAN U_MENU_bUnregisterFloatingMenu(LANG_TEXT pFloatingMenuName) {
  return bSend<MSG_REMOVE_FLOATING_MENU>(CMD_ID_UNREGISTER_FLOATING_MENU, [&](MSG_REMOVE_FLOATING_MENU* p) {
    p->pFloatingMenuName = pFloatingMenuName;
  });
}

// Returns nothing, so a missing mailbox or a failed post goes unnoticed by the caller. Code that
// has to know needs the result of bSend passed on.
void U_MENU_ActivateFloatingMenu(LANG_TEXT pFloatingMenuName) {
  bSend<MSG_ACTIVATE_FLOATING_MENU>(CMD_ID_ACTIVATE_FLOATING_MENU, [&](MSG_ACTIVATE_FLOATING_MENU* p) {
    p->pFloatingMenuName = pFloatingMenuName;
  });
}

// Takes the menu name that was given when the item was registered, since that name was sent as the
// menu's name too.
BOOLEAN U_MENU_bUnregisterSingleCenteredMenu(LANG_TEXT pSingleCenteredMenuName) {
  return bSend<MSG_REMOVE_SINGLE_CENTERED_MENU>(
      CMD_ID_UNREGISTER_SINGLE_CENTERED_MENU,
      [&](MSG_REMOVE_SINGLE_CENTERED_MENU* p) { p->pSingleCenteredMenuName = pSingleCenteredMenuName; });
}

// Sends both flags afresh with each activation, independently of the values given at registration.
// The result of bSend is dropped, as in the floating version.
void U_MENU_vActivateSingleCenteredMenu(LANG_TEXT pMenuName, LAYER_ID eCurrentView, BOOLEAN bDisplayMenu,
                                        BOOLEAN bLoopValues, LANG_TEXT pMenuLocation) {
  bSend<MSG_ACTIVATE_SINGLE_CENTERED_MENU>(CMD_ID_ACTIVATE_SINGLE_CENTERED_MENU,
                                           [&](MSG_ACTIVATE_SINGLE_CENTERED_MENU* p) {
                                             p->pSingleCenteredMenuName = pMenuName;
                                             // The view is the caller's to supply: this message
                                             // carries the current view, whereas the registration
                                             // was sent with USED_BY_ALL.
                                             p->eCurrentView = eCurrentView;
                                             p->bDisplayMenu = bDisplayMenu;
                                             p->bLoopSelection = bLoopValues;
                                             p->pMenuLocation = pMenuLocation;
                                           });
}

// Sends only the tab's name. The struct differs from the one used for single items, which have a
// command of their own.
BOOLEAN U_MENU_bUnregisterTab(LANG_TEXT pTabName) {
  return bSend<MSG_REMOVE_TAB>(CMD_ID_UNREGISTER_MENU_TAB, [&](MSG_REMOVE_TAB* p) { p->pTabName = pTabName; });
}

// View and split must be the pair used at registration, because a hot item has no menu name that
// could tell it from one of the same name in another view.
BOOLEAN U_MENU_bUnregisterHotMenuItem(LANG_TEXT pMenuName, LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
  return bSend<MSG_REMOVE_MENU>(CMD_ID_UNREGISTER_MENU_ITEM, [&](MSG_REMOVE_MENU* p) {
    p->pMenuName = pMenuName;
    p->view = view;
    p->splitType = splitType;
  });
}

BOOLEAN U_MENU_bUnregisterQuickMenuItem(LANG_TEXT pMenuName) {
  return bSend<MSG_REMOVE_MENU>(CMD_ID_UNREGISTER_MENU_ITEM, [&](MSG_REMOVE_MENU* p) {
    p->pMenuName = pMenuName;
    p->view = USED_BY_ALL;
    p->splitType = SPLIT_FULL_WINDOW;
  });
}

// The item's name comes first, then the tab's, in the order used for registering. pTabName is what
// sets this message apart from the other item removals, which share the command and the struct.
BOOLEAN U_MENU_bUnregisterMainMenuItem(LANG_TEXT pMenuName, LANG_TEXT pTabName) {
  return bSend<MSG_REMOVE_MENU>(CMD_ID_UNREGISTER_MENU_ITEM, [&](MSG_REMOVE_MENU* p) {
    p->pMenuName = pMenuName;
    p->pTabName = pTabName;
    p->view = USED_BY_ALL;
  });
}

// Here the sub-menu's name comes first and the item's second, the reverse of the main-menu removal
// above and of the registering functions. The compiler accepts either order.
BOOLEAN U_MENU_bUnregisterSubMenuItem(LANG_TEXT pSubMenuName, LANG_TEXT pSubMenuItemName) {
  return bSend<MSG_REMOVE_MENU>(CMD_ID_UNREGISTER_MENU_ITEM, [&](MSG_REMOVE_MENU* p) {
    // The item goes into pMenuName and its parent into pSubMenuName. The tab name stays null,
    // which marks the target as a sub-menu.
    p->pMenuName = pSubMenuItemName;
    p->pSubMenuName = pSubMenuName;
    p->view = USED_BY_ALL;
  });
}

// Gives the menu's name and a list of u8numActiveMenus names. The count is a U8, so at most 255
// names can be announced, and a larger number would be cut to its low eight bits.
void U_MENU_ActivateInfoMenu(LANG_TEXT pInfoMenuName, const LANG_TEXT* pActiveMenus, U8 u8numActiveMenus) {
  bSend<MSG_ACTIVATE_INFO_MENU>(CMD_ID_ACTIVATE_INFO_MENU, [&](MSG_ACTIVATE_INFO_MENU* p) {
    p->pInfoMenuName = pInfoMenuName;
    // Only the address of the list is sent. It must not be a local array of the caller, as the
    // menu task may read it after this call has returned.
    p->pActiveMenus = pActiveMenus;
    p->u8numActiveMenus = u8numActiveMenus;
  });
}

// The message has no content beyond its command, so the fill function is empty. Clear, hide and
// restore share one struct and differ only in the command id.
void U_MENU_vClearMenus(void) {
  bSend<MSG_CLEAR_MENU>(CMD_ID_CLEAR_MENU, [](MSG_CLEAR_MENU*) {});
}

// A command separate from clearing, with U_MENU_vRestoreMenus as its counterpart. The caller gets
// no sign of a failed post.
void U_MENU_vHideMenus(void) {
  bSend<MSG_CLEAR_MENU>(CMD_ID_HIDE_MENU, [](MSG_CLEAR_MENU*) {});
}

// Carries no menu name and no count of earlier hide calls. Which menus come back is therefore
// decided by the menu task from what it holds itself.
void U_MENU_vRestoreMenus(void) {
  bSend<MSG_CLEAR_MENU>(CMD_ID_RESTORE_MENU, [](MSG_CLEAR_MENU*) {});
}
