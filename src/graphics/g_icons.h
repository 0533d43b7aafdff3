// The icons and pictures compiled into the program. Their pixels are kept as
// source files in src/graphics/icons/ (16-colour pixel text for icons, PNG for
// full-colour pictures) and converted at build time by tools/iconconv; the
// converter checks that every picture is declared here and every declaration
// has a picture.
#pragma once

#include "graphics/g_icon.h"
#include "graphics/g_image.h"

// Every icon by name, in the order of the sources (for tools and tests).
typedef struct tag_G_ICONS_ENTRY {
  // The name is the search key. Nothing promises that the table is alphabetical, so a lookup has
  // to walk it from entry 0 and compare the text with strcmp. Comparing the pointers would only
  // tell whether two strings share storage, not whether they read alike.
  const char* pcName;
  // Typed as ICON, so the IMAGE32 gauge pictures declared further down cannot be entries of this
  // table. A tool that walks it sees icons only and has to name the gauge pictures one by one. The
  // kind of data behind an entry is read from its eCompression.
  const ICON* pIcon;
} G_ICONS_ENTRY;
// Declared without a bound, so the type is incomplete for files that include this header and
// sizeof cannot be applied to it there. The valid indices are 0 to G_ICONS_u32Count - 1.
extern const G_ICONS_ENTRY G_ICONS_atAll[];
// The value is not visible here, so it can bound a loop but cannot serve as a constant expression,
// for example as the size of a static array. It is unsigned: a loop running backwards must not
// test for an index below 0.
extern const U32 G_ICONS_u32Count;

// View task: split windows.
extern const ICON select_active_side;
// In C++ a const object at file scope is private to its source file unless it is declared extern,
// so the keyword is needed on each of these lines. Icons declared on neighbouring lines are
// separate objects: their addresses have no promised order, and stepping a pointer from one to the
// next is undefined. Code that picks an icon by number needs its own table of pointers.
extern const ICON adjust_screen_size;
extern const ICON active_side_lt_icon;
// Icons are anchored at their lower-left pixel, so one that has to end at a right edge needs its
// width taken off first. A 20-pixel icon whose last column is to fall on x = 799 is anchored at
// 799 - 19 = 780.
extern const ICON active_side_rt_icon;

// Review view: playback-speed express menu.
extern const ICON xpress_begin_icon;
// The nine speeds run from rew2 through pause to ffw2, with four on each side of pause. Counted
// from rew2 as 0, pause is 4, so a signed speed step s selects entry 4 + s, valid for s from -4 to
// 4. The begin, end and start_rec icons lie outside that run.
extern const ICON xpress_rew2_icon;
extern const ICON xpress_rew1_icon;
extern const ICON xpress_playrev_icon;
extern const ICON xpress_playrewslow_icon;
extern const ICON xpress_pause_icon;
extern const ICON xpress_playslow_icon;
extern const ICON xpress_play_icon;
extern const ICON xpress_ffw1_icon;
extern const ICON xpress_ffw2_icon;
extern const ICON xpress_end_icon;
extern const ICON xpress_start_rec_icon;

// Review view: progress icons of the mode bar.
extern const ICON rew_inactive_icon;
// The inactive set has one rewind and one fast-forward icon, where the active set has two of each.
// The two sets therefore do not line up by position: inactive has 9 entries and active has 11, and
// code that switches a symbol between the states must map both active rewind icons back to
// rew_inactive_icon.
extern const ICON playrev_inactive_icon;
extern const ICON playrewslow_inactive_icon;
extern const ICON pause_inactive_icon;
extern const ICON playslow_inactive_icon;
extern const ICON play_inactive_icon;
extern const ICON ffw_inactive_icon;
extern const ICON rec_inactive_icon;
extern const ICON stop_inactive_icon;
// The digit tells the two rewind steps apart, and ffw1 and ffw2 do the same for fast forward. Only
// the active icons show the step; the inactive and notavail icons share one picture for both
// steps.
extern const ICON rew2_active_icon;
extern const ICON rew1_active_icon;
extern const ICON playrev_active_icon;
extern const ICON playrewslow_active_icon;
extern const ICON pause_active_icon;
extern const ICON playslow_active_icon;
extern const ICON play_active_icon;
extern const ICON ffw1_active_icon;
extern const ICON ffw2_active_icon;
// In this set stop comes before rec, while the inactive set has rec before stop. Tables that pair
// the two sets must be matched by name and not by order of declaration.
extern const ICON stop_active_icon;
extern const ICON rec_active_icon;
// Only six symbols have a notavail form: rew, playrev, playrewslow, playslow, play and ffw. Pause,
// stop and rec have none, so a mode bar that marks an entry as not available must handle those
// three without such an icon.
extern const ICON rew_notavail_icon;
extern const ICON playrev_notavail_icon;
extern const ICON playrewslow_notavail_icon;
extern const ICON playslow_notavail_icon;
extern const ICON play_notavail_icon;
extern const ICON ffw_notavail_icon;

// Review view: thumbnails, zoom and the time slider.
extern const ICON recording_thumbnail_icon;
extern const ICON improper_screen_icon;
extern const ICON Zoom_in_icon;
extern const ICON Zoom_out_icon;
extern const ICON start_playback_icon;
// To centre the slider over a position, half of its width has to be taken off the anchor's x. With
// a 9-pixel icon that is 4, which leaves 4 pixels on each side of the centre column. Reading the
// width with G_ICON_u32GetWidth keeps this right when the picture is redrawn.
extern const ICON slider_icon;

// Recording notice.
extern const ICON remind_rec_icon;

// Power-key quick menu.
extern const ICON prop_menu;
extern const ICON PropSpeed_icon;
extern const ICON Vestrel_Stow_menu;
extern const ICON Vestrel_Deploy_menu;
extern const ICON Vestrel_Pause_menu;
// Shared by the quick menu and the main-menu tabs, so there is one object for both places. A new
// size or picture for one of them changes the other as well, and the tab box limits how large it
// may become.
extern const ICON SonarTab_icon;
extern const ICON Light_icon;
extern const ICON BackgroundColor_icon;
extern const ICON Home_360_icon;

// Main-menu tabs: 22 x 22, to fit the 28-pixel tab boxes (SonarTab_icon too).
extern const ICON ViewsTab_icon;
// A 22-pixel icon leaves 28 - 22 = 6 pixels of the box free, a margin of 3 on each side when it is
// centred. An icon wider than 28 pixels would reach beyond its box, as drawing is limited by the
// clip of the bitmap and not by the box.
extern const ICON AlarmsTab_icon;
extern const ICON SetupTab_icon;
extern const ICON AccessoriesTab_icon;
extern const ICON Navtab_icon;
extern const ICON ChartTab_icon;
extern const ICON SummitTab_icon;

// Menu controls and menus.
extern const ICON unselected_radio_button;
// The two radio-button icons stand for the two states of one control, so they should keep the same
// width and height; otherwise the text beside the button moves when the choice changes.
extern const ICON selected_radio_button;
// The radio button has an icon for both states, but the check box has one for the selected state
// only. The other state needs a drawing of its own or none.
extern const ICON check_box_SELECTED;
extern const ICON Radar_hdg_left_icon;
extern const ICON Radar_hdg_right_icon;
extern const ICON confirm_icon;
extern const ICON Remote_Battery_Symbol;

// Radar picture: the bearing scale around the range, 504 x 504, drawn turned.
extern const ICON Bearing_Scale_NUP;

// Radar readouts and key help: the EBL marks (18 x 12), the check (16 x 16),
// the up and down keys (12 x 12).
extern const ICON EBL1_Icon;
// Centring an 18 x 12 mark on a point means anchoring it 9 pixels to the left and 6 below. Both
// marks have the same size, so one offset serves both.
extern const ICON EBL2_Icon;
extern const ICON Radar_Check_icon_B;
extern const ICON Radar_up_icon;
// The up and down keys are two pictures and not one picture turned, so each can be drawn upright
// with its lower-left corner as the anchor. Turning the up icon by 180 degrees would instead put
// the anchor at the upper right.
extern const ICON Radar_down_icon;

// Radar express menu: 32 x 32.
extern const ICON RadarXpress_icon_Strans_32bit;
// The ending of a name does not select the drawing path; eCompression does. If this record has the
// form ICON_PNG_IMAGE32, its 32 x 32 size is below the limit of 60, so G_ICON_vPut treats the data
// as a 32-bit run-length picture.
extern const ICON RadarXpress_icon_Xtrans_32bit;
extern const ICON RadarXpress_icon_STC;
extern const ICON RadarXpress_icon_Gain_2b;
extern const ICON RadarXpress_icon_FTC;
extern const ICON RadarXpress_icon_Range_32bit;

// Navigation and chart express menus: 32 x 32.
extern const ICON clear_icon;
extern const ICON Save_icon;
extern const ICON ChartDeClutter_icon;
extern const ICON Dweave_ChartCard_icon;
extern const ICON OverlayTrans_icon;
extern const ICON Exaggerate_icon;
extern const ICON route_icon;
extern const ICON Glidra_Trekla_icon;
// Made by tools/expressicons: "Cancel MOB Navigation", "Remove Target" and
// "Remove Grid" (32 x 32); the "Follow the Contour" menu's ends (48 x 32,
// shown without a title) and its offset (32 x 32).
extern const ICON MOB_cancel_icon;
extern const ICON CancelNav_icon;
extern const ICON RemoveTarg_icon;
extern const ICON RemoveGrid_icon;
extern const ICON followTheContour1_icon;
// The two end icons are 16 pixels wider than the other icons of these menus. A layout with a fixed
// step of 32 would let neighbours overlap, so the step has to come from the width of the icon.
extern const ICON followTheContour2_icon;
// Back to the usual 32 pixels, although it belongs to the same menu as the two 48-pixel ends. A
// single width cannot be assumed for the whole menu.
extern const ICON ContourOffset_icon;

// Waypoints, Routes, Tracks window: the path row's arrows (14 wide), the
// scroll bar's ends (22 x 17) and the row icons of groups, routes and tracks.
extern const ICON wpt_mngmnt_Hollow_Address_Bar_Arrow_icon;
// The solid and the hollow arrow share the width of 14, so exchanging one for the other leaves the
// names after it in the path row where they are.
extern const ICON wpt_mngmnt_Solid_Address_Bar_Arrow_icon;
extern const ICON scroll_up_arrow_icon;
// Each end takes 17 pixels of the bar's height, so a bar of height H leaves H - 34 for the track:
// 166 pixels for a bar of 200. A bar lower than 34 has no room for both ends.
extern const ICON scroll_down_arrow_icon;
extern const ICON wpt_mngmnt_group_icon;
extern const ICON wpt_mngmnt_route_icon;
extern const ICON wpt_mngmnt_track_icon;
// The item info panel: locked or shared, hidden or shown.
extern const ICON wpt_mngmnt_lock_icon;
extern const ICON wpt_mngmnt_check;
extern const ICON wpt_mngmnt_visible_icon;
// Visible and not visible are two separate pictures, so the state is shown by choosing one of
// them, not by leaving the icon out. Transparent pixels are not written: the background has to be
// redrawn before one replaces the other, or parts of the old picture stay.
extern const ICON wpt_mngmnt_not_visible_icon;

// Info boxes: trolling-motor propeller frames and cruise control.
extern const ICON prop_A;
// Three frames make one cycle, so a running counter selects frame n % 3. All frames are placed by
// their lower-left pixel; if their sizes differed, the propeller would seem to jump and not turn
// in place.
extern const ICON prop_B;
extern const ICON prop_C;
extern const ICON Glidra_Cruise_icon;

// Sonar views: the mark of a depth range set by hand.
extern const ICON manual_icon;
// Side-looking sonar views: the boat at the top of the picture, and the boat
// between the side pictures of the combined down-and-side view.
extern const ICON Broadflank_Boat_icon;
extern const ICON c2_FK_boat_icon;
extern const ICON M35_Sideview_icon;

// 2D chart: the own boat at 0, 10 ... 80 degrees in three sizes (turned by
// quarter turns for the other headings), the boat at rest, and the box of
// the north arrow (tools/boaticons).
extern const ICON boat_icon_0_small;
// Nine pictures cover a quarter circle, and the rest comes from G_ICON_vPutRotated. A heading is
// rounded to 10 degrees and split by 90: 130 gives quotient 1 and remainder 40, so boat_icon_40
// with G_ICON_ROTATE_90, which turns clockwise. A heading of 357 rounds to 360 and must wrap to 0
// before the split, or the quotient becomes 4.
extern const ICON boat_icon_10_small;
extern const ICON boat_icon_20_small;
extern const ICON boat_icon_30_small;
extern const ICON boat_icon_40_small;
extern const ICON boat_icon_50_small;
extern const ICON boat_icon_60_small;
extern const ICON boat_icon_70_small;
extern const ICON boat_icon_80_small;
// A quarter turn pivots on the anchor pixel, not on the centre of the boat. The anchor is the
// lower-left corner when upright, the upper-left at 90 degrees, the upper-right at 180 and the
// lower-right at 270. To keep the boat centred on its position, the offset must change with the
// turn, and at 90 and 270 width and height change places.
extern const ICON boat_icon_0_medium;
extern const ICON boat_icon_10_medium;
extern const ICON boat_icon_20_medium;
extern const ICON boat_icon_30_medium;
extern const ICON boat_icon_40_medium;
extern const ICON boat_icon_50_medium;
extern const ICON boat_icon_60_medium;
extern const ICON boat_icon_70_medium;
extern const ICON boat_icon_80_medium;
// The third size has no size word in its name. Code that builds names for a search in
// G_ICONS_atAll must add nothing here, but _small or _medium for the other two sets.
extern const ICON boat_icon_0;
extern const ICON boat_icon_10;
extern const ICON boat_icon_20;
extern const ICON boat_icon_30;
extern const ICON boat_icon_40;
extern const ICON boat_icon_50;
extern const ICON boat_icon_60;
extern const ICON boat_icon_70;
extern const ICON boat_icon_80;
// One icon without a heading and without sizes: neither the rounding to 10 degrees nor the quarter
// turn applies to it, and it is the same whichever boat size is chosen.
extern const ICON boat_icon_stationary;
// The box and its arrow, NupArrow, are separate icons. The later drawing overwrites the earlier
// one, so the box has to be drawn first for the arrow to stay on top.
extern const ICON NupBox;

// AIS targets on the 2D chart and radar (eight classes, normal, grey and
// red, at 0, 10 ... 80 degrees, turned by quarter turns for the other
// courses), their bird's-eye icons of the perspective views, the end of the
// course line and the closest-approach cross (tools/aisicons).
extern const ICON dredge_boat_0;
// The order is class, then colour, then heading step: 8 x 3 x 9 = 216 icons. In a table that keeps
// this order the index is class x 27 + colour x 9 + step, all counted from 0. For law_boat_red30
// that is 4 x 27 + 2 x 9 + 3 = 129.
extern const ICON dredge_boat_10;
extern const ICON dredge_boat_20;
extern const ICON dredge_boat_30;
extern const ICON dredge_boat_40;
extern const ICON dredge_boat_50;
extern const ICON dredge_boat_60;
extern const ICON dredge_boat_70;
extern const ICON dredge_boat_80;
// Grey and red names have no underscore before the angle, unlike the normal ones: dredge_boat_10
// but dredge_boat_grey10. A name put together for a lookup must follow this or it finds no entry.
extern const ICON dredge_boat_grey0;
extern const ICON dredge_boat_grey10;
extern const ICON dredge_boat_grey20;
extern const ICON dredge_boat_grey30;
extern const ICON dredge_boat_grey40;
extern const ICON dredge_boat_grey50;
extern const ICON dredge_boat_grey60;
extern const ICON dredge_boat_grey70;
extern const ICON dredge_boat_grey80;
// G_ICON_vPutRotated draws nothing for ICON_PNG_IMAGE32. Icons that rely on it for quarter turns
// therefore have to stay in one of the 16-colour forms; as full-colour pictures they would vanish
// on courses that need a turn and on those that do not.
extern const ICON dredge_boat_red0;
extern const ICON dredge_boat_red10;
extern const ICON dredge_boat_red20;
extern const ICON dredge_boat_red30;
extern const ICON dredge_boat_red40;
extern const ICON dredge_boat_red50;
extern const ICON dredge_boat_red60;
extern const ICON dredge_boat_red70;
extern const ICON dredge_boat_red80;
extern const ICON cargo_boat_0;
extern const ICON cargo_boat_10;
extern const ICON cargo_boat_20;
extern const ICON cargo_boat_30;
extern const ICON cargo_boat_40;
extern const ICON cargo_boat_50;
extern const ICON cargo_boat_60;
extern const ICON cargo_boat_70;
extern const ICON cargo_boat_80;
extern const ICON cargo_boat_grey0;
extern const ICON cargo_boat_grey10;
extern const ICON cargo_boat_grey20;
extern const ICON cargo_boat_grey30;
extern const ICON cargo_boat_grey40;
extern const ICON cargo_boat_grey50;
extern const ICON cargo_boat_grey60;
extern const ICON cargo_boat_grey70;
extern const ICON cargo_boat_grey80;
extern const ICON cargo_boat_red0;
extern const ICON cargo_boat_red10;
extern const ICON cargo_boat_red20;
extern const ICON cargo_boat_red30;
extern const ICON cargo_boat_red40;
extern const ICON cargo_boat_red50;
extern const ICON cargo_boat_red60;
extern const ICON cargo_boat_red70;
extern const ICON cargo_boat_red80;
extern const ICON passenger_boat_0;
extern const ICON passenger_boat_10;
extern const ICON passenger_boat_20;
extern const ICON passenger_boat_30;
extern const ICON passenger_boat_40;
extern const ICON passenger_boat_50;
extern const ICON passenger_boat_60;
extern const ICON passenger_boat_70;
extern const ICON passenger_boat_80;
extern const ICON passenger_boat_grey0;
extern const ICON passenger_boat_grey10;
extern const ICON passenger_boat_grey20;
extern const ICON passenger_boat_grey30;
extern const ICON passenger_boat_grey40;
extern const ICON passenger_boat_grey50;
extern const ICON passenger_boat_grey60;
extern const ICON passenger_boat_grey70;
extern const ICON passenger_boat_grey80;
extern const ICON passenger_boat_red0;
extern const ICON passenger_boat_red10;
extern const ICON passenger_boat_red20;
extern const ICON passenger_boat_red30;
extern const ICON passenger_boat_red40;
extern const ICON passenger_boat_red50;
extern const ICON passenger_boat_red60;
extern const ICON passenger_boat_red70;
extern const ICON passenger_boat_red80;
// Tug and tow are two classes with names that differ little. Each has its own full set of 27
// icons, so a mix-up compiles without complaint and shows only on the screen.
extern const ICON tug_boat_0;
extern const ICON tug_boat_10;
extern const ICON tug_boat_20;
extern const ICON tug_boat_30;
extern const ICON tug_boat_40;
extern const ICON tug_boat_50;
extern const ICON tug_boat_60;
extern const ICON tug_boat_70;
extern const ICON tug_boat_80;
extern const ICON tug_boat_grey0;
extern const ICON tug_boat_grey10;
extern const ICON tug_boat_grey20;
extern const ICON tug_boat_grey30;
extern const ICON tug_boat_grey40;
extern const ICON tug_boat_grey50;
extern const ICON tug_boat_grey60;
extern const ICON tug_boat_grey70;
extern const ICON tug_boat_grey80;
extern const ICON tug_boat_red0;
extern const ICON tug_boat_red10;
extern const ICON tug_boat_red20;
extern const ICON tug_boat_red30;
extern const ICON tug_boat_red40;
extern const ICON tug_boat_red50;
extern const ICON tug_boat_red60;
extern const ICON tug_boat_red70;
extern const ICON tug_boat_red80;
extern const ICON law_boat_0;
extern const ICON law_boat_10;
extern const ICON law_boat_20;
extern const ICON law_boat_30;
extern const ICON law_boat_40;
extern const ICON law_boat_50;
extern const ICON law_boat_60;
extern const ICON law_boat_70;
extern const ICON law_boat_80;
extern const ICON law_boat_grey0;
extern const ICON law_boat_grey10;
extern const ICON law_boat_grey20;
extern const ICON law_boat_grey30;
extern const ICON law_boat_grey40;
extern const ICON law_boat_grey50;
extern const ICON law_boat_grey60;
extern const ICON law_boat_grey70;
extern const ICON law_boat_grey80;
extern const ICON law_boat_red0;
extern const ICON law_boat_red10;
extern const ICON law_boat_red20;
extern const ICON law_boat_red30;
extern const ICON law_boat_red40;
extern const ICON law_boat_red50;
extern const ICON law_boat_red60;
extern const ICON law_boat_red70;
extern const ICON law_boat_red80;
extern const ICON tow_boat_0;
extern const ICON tow_boat_10;
extern const ICON tow_boat_20;
extern const ICON tow_boat_30;
extern const ICON tow_boat_40;
extern const ICON tow_boat_50;
extern const ICON tow_boat_60;
extern const ICON tow_boat_70;
extern const ICON tow_boat_80;
extern const ICON tow_boat_grey0;
extern const ICON tow_boat_grey10;
extern const ICON tow_boat_grey20;
extern const ICON tow_boat_grey30;
extern const ICON tow_boat_grey40;
extern const ICON tow_boat_grey50;
extern const ICON tow_boat_grey60;
extern const ICON tow_boat_grey70;
extern const ICON tow_boat_grey80;
extern const ICON tow_boat_red0;
extern const ICON tow_boat_red10;
extern const ICON tow_boat_red20;
extern const ICON tow_boat_red30;
extern const ICON tow_boat_red40;
extern const ICON tow_boat_red50;
extern const ICON tow_boat_red60;
extern const ICON tow_boat_red70;
extern const ICON tow_boat_red80;
extern const ICON sail_boat_0;
extern const ICON sail_boat_10;
extern const ICON sail_boat_20;
extern const ICON sail_boat_30;
extern const ICON sail_boat_40;
extern const ICON sail_boat_50;
extern const ICON sail_boat_60;
extern const ICON sail_boat_70;
extern const ICON sail_boat_80;
extern const ICON sail_boat_grey0;
extern const ICON sail_boat_grey10;
extern const ICON sail_boat_grey20;
extern const ICON sail_boat_grey30;
extern const ICON sail_boat_grey40;
extern const ICON sail_boat_grey50;
extern const ICON sail_boat_grey60;
extern const ICON sail_boat_grey70;
extern const ICON sail_boat_grey80;
extern const ICON sail_boat_red0;
extern const ICON sail_boat_red10;
extern const ICON sail_boat_red20;
extern const ICON sail_boat_red30;
extern const ICON sail_boat_red40;
extern const ICON sail_boat_red50;
extern const ICON sail_boat_red60;
extern const ICON sail_boat_red70;
extern const ICON sail_boat_red80;
// The last class, index 7 when counted from 0, so its icons take the positions 189 to 215 in a
// table of this order. A class number above 7 would lead past the end and has to be limited before
// it is used as an index.
extern const ICON unknown_boat_0;
extern const ICON unknown_boat_10;
extern const ICON unknown_boat_20;
extern const ICON unknown_boat_30;
extern const ICON unknown_boat_40;
extern const ICON unknown_boat_50;
extern const ICON unknown_boat_60;
extern const ICON unknown_boat_70;
extern const ICON unknown_boat_80;
extern const ICON unknown_boat_grey0;
extern const ICON unknown_boat_grey10;
extern const ICON unknown_boat_grey20;
extern const ICON unknown_boat_grey30;
extern const ICON unknown_boat_grey40;
extern const ICON unknown_boat_grey50;
extern const ICON unknown_boat_grey60;
extern const ICON unknown_boat_grey70;
extern const ICON unknown_boat_grey80;
extern const ICON unknown_boat_red0;
extern const ICON unknown_boat_red10;
extern const ICON unknown_boat_red20;
extern const ICON unknown_boat_red30;
extern const ICON unknown_boat_red40;
extern const ICON unknown_boat_red50;
extern const ICON unknown_boat_red60;
extern const ICON unknown_boat_red70;
extern const ICON unknown_boat_red80;
// These names hold no angle: one picture per class and colour, 8 x 3 = 24 in all, serves every
// course. Here the colour does follow an underscore and comes last, and the normal colour has no
// ending.
extern const ICON dredge_boat_birds_eye;
extern const ICON dredge_boat_birds_eye_grey;
extern const ICON dredge_boat_birds_eye_red;
extern const ICON cargo_boat_birds_eye;
extern const ICON cargo_boat_birds_eye_grey;
extern const ICON cargo_boat_birds_eye_red;
extern const ICON passenger_boat_birds_eye;
extern const ICON passenger_boat_birds_eye_grey;
extern const ICON passenger_boat_birds_eye_red;
extern const ICON tug_boat_birds_eye;
extern const ICON tug_boat_birds_eye_grey;
extern const ICON tug_boat_birds_eye_red;
extern const ICON law_boat_birds_eye;
extern const ICON law_boat_birds_eye_grey;
extern const ICON law_boat_birds_eye_red;
extern const ICON tow_boat_birds_eye;
extern const ICON tow_boat_birds_eye_grey;
extern const ICON tow_boat_birds_eye_red;
extern const ICON sail_boat_birds_eye;
extern const ICON sail_boat_birds_eye_grey;
extern const ICON sail_boat_birds_eye_red;
extern const ICON unknown_boat_birds_eye;
extern const ICON unknown_boat_birds_eye_grey;
extern const ICON unknown_boat_birds_eye_red;
// The circle has to be centred on the end of the line, so half of its width and height come off
// the anchor. Placed directly on the point, it would sit above and to the right of it.
extern const ICON AIS_circle;
// The cross needs the same centring as the circle. Its offset must come from its own width and
// height, as nothing ties the two sizes together.
extern const ICON red_x_icon;

// Instrumentation and cursor readouts.
extern const ICON Cursor_icon;
extern const ICON Waypointcursor_icon;
extern const ICON RadarCursor_icon;
extern const ICON GlidraNav_icon;
// Navigation under way and paused are shown by two different icons, so a change of state means
// choosing the other record; the drawing call has no parameter for it.
extern const ICON GlidraNavPaused_icon;
extern const ICON Glidra_Autopilot_icon;
extern const ICON Glidra_autopilot_legacy_icon;
extern const ICON treklaStart_icon;
extern const ICON treklaEnd_icon;

// The perspective overlay (tools/perspicons): waypoint pins (10 x 26), the
// trolling-motor path's end pins, the compass tape's posts (6 x 18, 6 x 8)
// and the track points by their height in the view, near to far (6 x 6).
extern const ICON Wpt_pin_icon;
// For a 10-pixel pin to stand centred on a point, its anchor is 5 pixels to the left and at the
// same height, because the lowest row is drawn at the anchor's y. The picture then reaches 25
// pixels above the point.
extern const ICON Wpt_pin_blk_icon;
extern const ICON Wpt_pin_start_icon;
extern const ICON Wpt_pin_end_icon;
extern const ICON Wpt_pin_start_wht_icon;
extern const ICON Wpt_pin_end_wht_icon;
extern const ICON PostLrg_icon;
// Both posts are 6 pixels wide, so the offset of 3 that centres one over its bearing fits the
// other too. On a common base line the large post rises 18 - 8 = 10 pixels higher.
extern const ICON PostSm_icon;
// The numbers start at 1, so an index counted from 0 selects the icon named index + 1, with 10 as
// the highest index. A height in the view must be limited to this range before it picks an icon.
extern const ICON Wpt_Temp1; extern const ICON Wpt_Temp2; extern const ICON Wpt_Temp3;
extern const ICON Wpt_Temp4; extern const ICON Wpt_Temp5; extern const ICON Wpt_Temp6;
extern const ICON Wpt_Temp7; extern const ICON Wpt_Temp8; extern const ICON Wpt_Temp9;
extern const ICON Wpt_Temp10; extern const ICON Wpt_Temp11;
// Eleven steps again, as for the Temp icons, so one computed step serves both sets and only the
// choice of the set depends on the kind of track. Adding a step to one set alone would break that
// pairing.
extern const ICON Wpt_Save1; extern const ICON Wpt_Save2; extern const ICON Wpt_Save3;
extern const ICON Wpt_Save4; extern const ICON Wpt_Save5; extern const ICON Wpt_Save6;
extern const ICON Wpt_Save7; extern const ICON Wpt_Save8; extern const ICON Wpt_Save9;
extern const ICON Wpt_Save10; extern const ICON Wpt_Save11;

// Trekla path editor: the move or copy direction, one arrow every 5 degrees
// (tools/treklaicons).
extern const ICON TreklaOffsetArrow_5; extern const ICON TreklaOffsetArrow_10;
extern const ICON TreklaOffsetArrow_15;
extern const ICON TreklaOffsetArrow_20; extern const ICON TreklaOffsetArrow_25;
extern const ICON TreklaOffsetArrow_30;
extern const ICON TreklaOffsetArrow_35; extern const ICON TreklaOffsetArrow_40;
extern const ICON TreklaOffsetArrow_45;
extern const ICON TreklaOffsetArrow_50; extern const ICON TreklaOffsetArrow_55;
extern const ICON TreklaOffsetArrow_60;
extern const ICON TreklaOffsetArrow_65; extern const ICON TreklaOffsetArrow_70;
extern const ICON TreklaOffsetArrow_75;
extern const ICON TreklaOffsetArrow_80; extern const ICON TreklaOffsetArrow_85;
extern const ICON TreklaOffsetArrow_90;
extern const ICON TreklaOffsetArrow_95; extern const ICON TreklaOffsetArrow_100;
extern const ICON TreklaOffsetArrow_105;
extern const ICON TreklaOffsetArrow_110; extern const ICON TreklaOffsetArrow_115;
extern const ICON TreklaOffsetArrow_120;
extern const ICON TreklaOffsetArrow_125; extern const ICON TreklaOffsetArrow_130;
extern const ICON TreklaOffsetArrow_135;
extern const ICON TreklaOffsetArrow_140; extern const ICON TreklaOffsetArrow_145;
extern const ICON TreklaOffsetArrow_150;
extern const ICON TreklaOffsetArrow_155; extern const ICON TreklaOffsetArrow_160;
extern const ICON TreklaOffsetArrow_165;
extern const ICON TreklaOffsetArrow_170; extern const ICON TreklaOffsetArrow_175;
// Half of the circle: index 35 of 72. Unlike the boats, the arrows are drawn for the full circle,
// so no quarter turn is needed and each one is anchored at its lower-left corner.
extern const ICON TreklaOffsetArrow_180;
extern const ICON TreklaOffsetArrow_185; extern const ICON TreklaOffsetArrow_190;
extern const ICON TreklaOffsetArrow_195;
extern const ICON TreklaOffsetArrow_200; extern const ICON TreklaOffsetArrow_205;
extern const ICON TreklaOffsetArrow_210;
extern const ICON TreklaOffsetArrow_215; extern const ICON TreklaOffsetArrow_220;
extern const ICON TreklaOffsetArrow_225;
extern const ICON TreklaOffsetArrow_230; extern const ICON TreklaOffsetArrow_235;
extern const ICON TreklaOffsetArrow_240;
extern const ICON TreklaOffsetArrow_245; extern const ICON TreklaOffsetArrow_250;
extern const ICON TreklaOffsetArrow_255;
extern const ICON TreklaOffsetArrow_260; extern const ICON TreklaOffsetArrow_265;
extern const ICON TreklaOffsetArrow_270;
extern const ICON TreklaOffsetArrow_275; extern const ICON TreklaOffsetArrow_280;
extern const ICON TreklaOffsetArrow_285;
extern const ICON TreklaOffsetArrow_290; extern const ICON TreklaOffsetArrow_295;
extern const ICON TreklaOffsetArrow_300;
extern const ICON TreklaOffsetArrow_305; extern const ICON TreklaOffsetArrow_310;
extern const ICON TreklaOffsetArrow_315;
extern const ICON TreklaOffsetArrow_320; extern const ICON TreklaOffsetArrow_325;
extern const ICON TreklaOffsetArrow_330;
extern const ICON TreklaOffsetArrow_335; extern const ICON TreklaOffsetArrow_340;
extern const ICON TreklaOffsetArrow_345;
extern const ICON TreklaOffsetArrow_350; extern const ICON TreklaOffsetArrow_355;
// Closes the circle and stands for 0 as well. Rounding 358 to the nearest 5 degrees gives 360 and
// leads here directly, without a wrap.
extern const ICON TreklaOffsetArrow_360;

// Proximity flags: pole and cloth start (right, left), cloth slice, cloth
// end (tools/treklaicons).
extern const ICON PBox_R;
extern const ICON PBox_L;
// The one piece without a side: it is repeated to fit the content of the flag and is used
// whichever way the cloth runs. With slices of width w, content of width t needs t / w slices
// rounded up: 50 pixels with slices of 8 take 7, which cover 56.
extern const ICON PBox_Middle;
// The end must have the same side as the start piece: PBox_R with PBox_End_R, PBox_L with
// PBox_End_L. On the left side the pieces are placed towards smaller x, so each anchor is the
// previous one less the width of the piece being added.
extern const ICON PBox_End_R;
extern const ICON PBox_End_L;

// Start-up screens (full-colour pictures).
extern const ICON b800x600_splashscreen;
// A full-colour icon drawn upright is read as a 16-bit picture when both sides are 60 or more,
// otherwise as a 32-bit one. A picture of 300 x 60 takes the first path and one of 300 x 59 the
// second. The stored data must match, so a change of size across that limit also needs the other
// data form.
extern const ICON bModelNumberIcon413;
extern const ICON bModelNumberIcon414;
extern const ICON CursorKey;

// Sonar views: fish symbols (small, medium, large) of the low-frequency
// (coloured) and 200 kHz down beams, of the left and right side beams, and
// of the vertically scrolling side pictures.
extern const ICON SmfishClr_icon;
// Five groups of three sizes make 15 icons, each group from small to large. In a table of this
// order the index is group x 3 + size: the medium fish of the third group is 2 x 3 + 1 = 7,
// fish_mcl_icon.
extern const ICON MedfishClr_icon;
extern const ICON LrgfishClr_icon;
extern const ICON Smfish_icon;
extern const ICON Medfish_icon;
extern const ICON Lrgfish_icon;
// In the side-beam names the letter after fish_ is the size and the last letter is the side. In
// fish_lcl_icon the first l therefore means large and the last one left; fish_lcr_icon is its
// right-hand partner.
extern const ICON fish_scl_icon;
extern const ICON fish_mcl_icon;
extern const ICON fish_lcl_icon;
extern const ICON fish_scr_icon;
extern const ICON fish_mcr_icon;
extern const ICON fish_lcr_icon;
// The vertically scrolling pictures have one set for both sides, whereas the side beams above have
// separate left and right sets. Code for these views selects by size alone.
extern const ICON VertFishS_icon;
extern const ICON VertFishM_icon;
extern const ICON VertFishL_icon;

// Sonar menus: express-menu controls and the fishmark alarm choices.
extern const ICON Sens_icon;
extern const ICON CSpd_icon;
extern const ICON quad_layout_icon;
extern const ICON Bottomlock_icon;
extern const ICON UpDepthRange_icon;
extern const ICON LDepRange_icon;
extern const ICON side_view;
extern const ICON sonarcolorpalette_icon;
// Off has an icon of its own, so switching the alarm off is a choice drawn like the others and not
// an empty entry.
extern const ICON Off_icon;
extern const ICON LRMSfish_icon;
extern const ICON LRMfish_icon;
extern const ICON LRfish_icon;

// Instrument gauge views (drawn by tools/gaugepics): backgrounds, dial faces,
// colour arcs, needles and tick marks, level fills, frames and the lamp.
extern const IMAGE32 Cthale_G_background;
// From here to the end of this group the type is IMAGE32, not ICON. These pictures have no
// eCompression and cannot be passed to G_ICON_vPut or G_ICON_u32GetWidth; they go to the image
// routines directly.
extern const IMAGE32 Cthale_gauge_background;
extern const IMAGE32 Cthale_G_databox;
extern const IMAGE32 Cthale_G_barfill;
extern const IMAGE32 Cthale_sgaugefill;
extern const IMAGE32 ZZ_Cthale_gauge_merge;
extern const IMAGE32 ZZ_Cthale_D_unitsspacer;
extern const IMAGE32 Cthale_sgauge_Major_tick;
extern const IMAGE32 Cthale_sgauge_Minor_tick;
// Two separate faces, one for COG and one for HDG, so a change of the heading source means a
// change of picture and not just of the label.
extern const IMAGE32 Cthale_compassCOG;
extern const IMAGE32 Cthale_compassHDG;
extern const IMAGE32 Cthale_D_background;
extern const IMAGE32 Cthale_eng_background;
// Fills and pointers come in three versions: port, star and one for a single engine. The number of
// engines has to be known before the pictures are chosen, and fill and pointer must be taken from
// the same version.
extern const IMAGE32 Cthale_eng_portfill;
extern const IMAGE32 Cthale_eng_starfill;
extern const IMAGE32 Cthale_eng_1engfill;
extern const IMAGE32 Cthale_eng_port_Pointer;
extern const IMAGE32 Cthale_eng_star_Pointer;
extern const IMAGE32 Cthale_1eng_Pointer;
extern const IMAGE32 Cthale_eng_Lbgfill;
extern const IMAGE32 Cthale_eng_Rbgfill;
extern const IMAGE32 Cthale_ENGgaugefill;
extern const IMAGE32 Cthale_eng_cel;
// Separate merge pictures exist for two engines and for one, so this choice must agree with that
// of the fills and pointers.
extern const IMAGE32 ZZ_Cthale_2eng_merge;
extern const IMAGE32 ZZ_Cthale_1eng_merge;

// Waypoints: the 72 waypoint icons, in icon-number order (g_NAV_Icons_Large).
extern const ICON Waypoint1_icon;
// The position in this list is the icon number. Counted from 0, Anchor1_icon is 6, MOB_icon 30 and
// Pinhold_icon 71. An icon inserted in the middle would shift the number of each one after it, so
// waypoints that hold a number would show another picture.
extern const ICON Home1_icon;
extern const ICON Cross1_icon;
extern const ICON Fish1_icon;
extern const ICON Duck1_icon;
extern const ICON Buoy1_icon;
extern const ICON Anchor1_icon;
extern const ICON Airport1_icon;
extern const ICON Camp1_icon;
extern const ICON Danger1_icon;
extern const ICON Gas1_icon;
extern const ICON Rocks1_icon;
extern const ICON Weed1_icon;
extern const ICON Wreck1_icon;
extern const ICON Phone1_icon;
extern const ICON Restaurant1_icon;
extern const ICON Beverage1_icon;
extern const ICON Moor1_icon;
extern const ICON Pier1_icon;
extern const ICON Slip1_icon;
extern const ICON BoatRamp1_icon;
extern const ICON Circle_icon;
extern const ICON Diamond_icon;
extern const ICON Flag_icon;
extern const ICON Pattern_icon;
extern const ICON Shower_icon;
extern const ICON Water_icon;
extern const ICON timber_icon;
extern const ICON Waypoint_recording_icon;
extern const ICON Waypoint_snapshot_icon;
extern const ICON MOB_icon;
extern const ICON bad_ice_hole;
// Many names from here on are plain words such as bass, car, ice and sand, and they are global. A
// local variable or parameter with the same name hides the icon inside its scope.
extern const ICON bass;
extern const ICON beach;
extern const ICON beacon;
extern const ICON car;
extern const ICON coast_guard;
extern const ICON crack_in_ice;
extern const ICON dam;
extern const ICON drop_off;
extern const ICON Fine_Cross;
extern const ICON good_catch;
extern const ICON good_ice_hole;
extern const ICON grass;
extern const ICON gravel;
extern const ICON grouse;
extern const ICON ice;
extern const ICON information;
extern const ICON lobster;
extern const ICON mackeral;
extern const ICON mud;
extern const ICON no_anchor;
extern const ICON no_horn;
extern const ICON panfish;
extern const ICON picnic;
extern const ICON playground;
extern const ICON redfish;
extern const ICON reef_icon;
extern const ICON restricted_area;
extern const ICON rock_pile;
extern const ICON sailfish;
extern const ICON sand;
extern const ICON sand_bar;
extern const ICON striper;
extern const ICON stump;
extern const ICON swim_area;
extern const ICON thin_ice;
extern const ICON trout;
extern const ICON turkey;
extern const ICON water_ski;
extern const ICON Bridge_icon;
// The last icon number, 71. A number that comes from outside the program has to be checked against
// 72 before it indexes a table of these icons.
extern const ICON Pinhold_icon;

// Waypoints of other units on the network: the same 72 pictures with the
// remote tag (g_NAV_Icons_Remote; tools/navicons).
extern const ICON Waypoint1_icon_remote;
// The same order as the local icons, so one icon number selects the picture in both tables and
// only the table depends on the owner of the waypoint. A new icon needs an entry at the same
// position in both lists, or the remote pictures after it no longer match.
extern const ICON Home1_icon_remote;
extern const ICON Cross1_icon_remote;
extern const ICON Fish1_icon_remote;
extern const ICON Duck1_icon_remote;
extern const ICON Buoy1_icon_remote;
extern const ICON Anchor1_icon_remote;
extern const ICON Airport1_icon_remote;
extern const ICON Camp1_icon_remote;
extern const ICON Danger1_icon_remote;
extern const ICON Gas1_icon_remote;
extern const ICON Rocks1_icon_remote;
extern const ICON Weed1_icon_remote;
extern const ICON Wreck1_icon_remote;
extern const ICON Phone1_icon_remote;
extern const ICON Restaurant1_icon_remote;
extern const ICON Beverage1_icon_remote;
extern const ICON Moor1_icon_remote;
extern const ICON Pier1_icon_remote;
extern const ICON Slip1_icon_remote;
extern const ICON BoatRamp1_icon_remote;
extern const ICON Circle_icon_remote;
extern const ICON Diamond_icon_remote;
extern const ICON Flag_icon_remote;
extern const ICON Pattern_icon_remote;
extern const ICON Shower_icon_remote;
extern const ICON Water_icon_remote;
extern const ICON timber_icon_remote;
extern const ICON Waypoint_recording_icon_remote;
extern const ICON Waypoint_snapshot_icon_remote;
extern const ICON MOB_icon_remote;
extern const ICON bad_ice_hole_remote;
extern const ICON bass_remote;
extern const ICON beach_remote;
extern const ICON beacon_remote;
extern const ICON car_remote;
extern const ICON coast_guard_remote;
extern const ICON crack_in_ice_remote;
extern const ICON dam_remote;
extern const ICON drop_off_remote;
extern const ICON Fine_Cross_remote;
extern const ICON good_catch_remote;
extern const ICON good_ice_hole_remote;
extern const ICON grass_remote;
extern const ICON gravel_remote;
extern const ICON grouse_remote;
extern const ICON ice_remote;
extern const ICON information_remote;
extern const ICON lobster_remote;
extern const ICON mackeral_remote;
extern const ICON mud_remote;
extern const ICON no_anchor_remote;
extern const ICON no_horn_remote;
extern const ICON panfish_remote;
extern const ICON picnic_remote;
extern const ICON playground_remote;
extern const ICON redfish_remote;
extern const ICON reef_icon_remote;
extern const ICON restricted_area_remote;
extern const ICON rock_pile_remote;
extern const ICON sailfish_remote;
extern const ICON sand_remote;
extern const ICON sand_bar_remote;
extern const ICON striper_remote;
extern const ICON stump_remote;
extern const ICON swim_area_remote;
extern const ICON thin_ice_remote;
extern const ICON trout_remote;
extern const ICON turkey_remote;
extern const ICON water_ski_remote;
extern const ICON Bridge_icon_remote;
extern const ICON Pinhold_icon_remote;
// A waypoint whose label is decluttered, this unit's and another's; the
// first waypoint of the route being travelled; the north box's arrow.
extern const ICON Waypoint_dctr_icon;
// Here remote stands before _icon, while the 72 icons above end in _remote. Adding _remote to the
// local name does not give this one.
extern const ICON Waypoint_dctr_remote_icon;
// Only one version is declared: unlike the decluttered mark, the start of a route has no remote
// counterpart.
extern const ICON WaypointStart_icon;
extern const ICON NupArrow;

// The Network tab and the Network Source Setup screen: the tab (22 x 22), the
// transducer and beam column heads (20 x 16), the chosen and not chosen marks
// (18 x 18).
extern const ICON NetworkTab_icon;
extern const ICON trans_icon;
// Both column heads measure 20 x 16, so the two columns can share one width and one base line.
extern const ICON beam_icon;
// Also serves as the mark for a chosen source, whatever its name suggests. It has the size of its
// counterpart, so both fit the same 18 x 18 cell with the same anchor.
extern const ICON downrigger_check_icon;
// Not chosen is a picture of its own, not a blank. Its transparent pixels leave the old content in
// place, so the cell must be cleared before this replaces the chosen mark.
extern const ICON downrigger_empty_icon;
