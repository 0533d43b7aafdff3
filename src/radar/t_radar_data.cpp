// RADARDATATASK: the radar picture. The task alone writes the polar store
// (the latest sweep of each of 1024 bearings) and the picture, always under
// resource 90, which the radar view takes too when it copies the picture:
// the view never sees a half-built one. Sweeps wait packed in the control
// buffer (up to 1024) until the display timer's next tick places them and
// rebuilds the picture; the timer runs only between the first packet taken
// in a radar view and leaving the view, a reset or shutdown, so a radar
// that stops sending leaves its last picture. Nothing of the picture fades:
// a bearing shows its latest sweep until the next one, a blanked sector's
// fill or a reset.
//
// Mails come from the master, the client and playback files: a sweep mail
// is taken only when its used length covers the packet header and lies
// within its data and it claims at most 1024 sweeps, and a blanked sector
// only with limits within 0..1024.
#include "radar/t_radar_data.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "kernel/l_timer.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "platform/u_reset.h"

// The exact cotangents, but for the four rows [4], [8], [256] and [508],
// kept as the radar view's tables have them (the first two within 0.05 % of
// the exact values 10680573 and 5340086).
const float fpTangentTable4096[512] = {
    2147483648.0f, 42722796.0f, 21361348.0f, 14240843.0f, 10681740.0f, 8544398.0f, 7120271.0f, 6103027.0f,
    5340376.0f, 4746679.0f, 4271948.0f, 3883525.0f, 3559834.0f, 3285936.0f, 3051162.0f, 2847686.0f,
    2669641.0f, 2512538.0f, 2372887.0f, 2247933.0f, 2135471.0f, 2033717.0f, 1941210.0f, 1856744.0f,
    1779314.0f, 1708075.0f, 1642314.0f, 1581422.0f, 1524877.0f, 1472229.0f, 1423089.0f, 1377117.0f,
    1334016.0f, 1293525.0f, 1255414.0f, 1219479.0f, 1185539.0f, 1153431.0f, 1123011.0f, 1094150.0f,
    1066730.0f, 1040646.0f, 1015802.0f, 992113.0f, 969499.0f, 947888.0f, 927215.0f, 907421.0f,
    888450.0f, 870252.0f, 852780.0f, 835993.0f, 819850.0f, 804314.0f, 789353.0f, 774935.0f,
    761030.0f, 747612.0f, 734656.0f, 722138.0f, 710035.0f, 698329.0f, 686999.0f, 676028.0f,
    665398.0f, 655095.0f, 645102.0f, 635407.0f, 625997.0f, 616858.0f, 607979.0f, 599349.0f,
    590958.0f, 582796.0f, 574854.0f, 567122.0f, 559593.0f, 552259.0f, 545112.0f, 538145.0f,
    531352.0f, 524725.0f, 518259.0f, 511949.0f, 505787.0f, 499770.0f, 493892.0f, 488148.0f,
    482534.0f, 477046.0f, 471678.0f, 466428.0f, 461292.0f, 456265.0f, 451344.0f, 446526.0f,
    441808.0f, 437186.0f, 432658.0f, 428221.0f, 423872.0f, 419608.0f, 415428.0f, 411327.0f,
    407305.0f, 403359.0f, 399487.0f, 395687.0f, 391956.0f, 388293.0f, 384696.0f, 381164.0f,
    377693.0f, 374284.0f, 370934.0f, 367641.0f, 364405.0f, 361223.0f, 358095.0f, 355019.0f,
    351993.0f, 349017.0f, 346089.0f, 343208.0f, 340374.0f, 337584.0f, 334837.0f, 332134.0f,
    329472.0f, 326851.0f, 324269.0f, 321727.0f, 319222.0f, 316755.0f, 314324.0f, 311929.0f,
    309568.0f, 307241.0f, 304947.0f, 302686.0f, 300457.0f, 298259.0f, 296091.0f, 293954.0f,
    291845.0f, 289765.0f, 287713.0f, 285689.0f, 283691.0f, 281720.0f, 279774.0f, 277854.0f,
    275959.0f, 274088.0f, 272241.0f, 270417.0f, 268617.0f, 266838.0f, 265082.0f, 263348.0f,
    261634.0f, 259942.0f, 258270.0f, 256618.0f, 254986.0f, 253373.0f, 251780.0f, 250204.0f,
    248648.0f, 247109.0f, 245588.0f, 244084.0f, 242598.0f, 241128.0f, 239675.0f, 238238.0f,
    236817.0f, 235411.0f, 234021.0f, 232646.0f, 231286.0f, 229941.0f, 228610.0f, 227293.0f,
    225990.0f, 224701.0f, 223426.0f, 222163.0f, 220914.0f, 219677.0f, 218454.0f, 217242.0f,
    216043.0f, 214856.0f, 213681.0f, 212518.0f, 211366.0f, 210225.0f, 209096.0f, 207977.0f,
    206870.0f, 205773.0f, 204686.0f, 203610.0f, 202544.0f, 201489.0f, 200443.0f, 199407.0f,
    198380.0f, 197363.0f, 196356.0f, 195357.0f, 194368.0f, 193388.0f, 192416.0f, 191453.0f,
    190499.0f, 189553.0f, 188616.0f, 187687.0f, 186766.0f, 185853.0f, 184948.0f, 184050.0f,
    183161.0f, 182279.0f, 181404.0f, 180537.0f, 179677.0f, 178825.0f, 177979.0f, 177141.0f,
    176309.0f, 175485.0f, 174667.0f, 173855.0f, 173051.0f, 172252.0f, 171460.0f, 170675.0f,
    169896.0f, 169123.0f, 168356.0f, 167595.0f, 166840.0f, 166091.0f, 165347.0f, 164610.0f,
    163878.0f, 163151.0f, 162430.0f, 161715.0f, 161005.0f, 160300.0f, 159601.0f, 158907.0f,
    158218.0f, 157534.0f, 156855.0f, 156181.0f, 155512.0f, 154848.0f, 154189.0f, 153534.0f,
    152884.0f, 152239.0f, 151598.0f, 150962.0f, 150330.0f, 149703.0f, 149080.0f, 148461.0f,
    147847.0f, 147237.0f, 146631.0f, 146029.0f, 145432.0f, 144838.0f, 144248.0f, 143663.0f,
    143081.0f, 142503.0f, 141929.0f, 141359.0f, 140793.0f, 140230.0f, 139671.0f, 139116.0f,
    138564.0f, 138016.0f, 137471.0f, 136930.0f, 136393.0f, 135858.0f, 135327.0f, 134800.0f,
    134276.0f, 133755.0f, 133237.0f, 132723.0f, 132211.0f, 131703.0f, 131198.0f, 130696.0f,
    130198.0f, 129702.0f, 129209.0f, 128719.0f, 128232.0f, 127748.0f, 127267.0f, 126789.0f,
    126314.0f, 125841.0f, 125371.0f, 124904.0f, 124440.0f, 123978.0f, 123519.0f, 123063.0f,
    122609.0f, 122158.0f, 121710.0f, 121264.0f, 120820.0f, 120379.0f, 119941.0f, 119505.0f,
    119071.0f, 118640.0f, 118211.0f, 117785.0f, 117361.0f, 116939.0f, 116519.0f, 116102.0f,
    115687.0f, 115275.0f, 114864.0f, 114456.0f, 114050.0f, 113646.0f, 113244.0f, 112844.0f,
    112447.0f, 112051.0f, 111658.0f, 111267.0f, 110877.0f, 110490.0f, 110105.0f, 109722.0f,
    109340.0f, 108961.0f, 108583.0f, 108208.0f, 107834.0f, 107462.0f, 107092.0f, 106724.0f,
    106358.0f, 105994.0f, 105631.0f, 105270.0f, 104911.0f, 104554.0f, 104199.0f, 103845.0f,
    103493.0f, 103142.0f, 102794.0f, 102447.0f, 102101.0f, 101757.0f, 101415.0f, 101075.0f,
    100736.0f, 100399.0f, 100063.0f, 99729.0f, 99396.0f, 99065.0f, 98736.0f, 98408.0f,
    98082.0f, 97757.0f, 97433.0f, 97111.0f, 96791.0f, 96471.0f, 96154.0f, 95838.0f,
    95523.0f, 95209.0f, 94897.0f, 94587.0f, 94277.0f, 93970.0f, 93663.0f, 93358.0f,
    93054.0f, 92751.0f, 92450.0f, 92150.0f, 91852.0f, 91554.0f, 91258.0f, 90963.0f,
    90670.0f, 90377.0f, 90086.0f, 89796.0f, 89508.0f, 89220.0f, 88934.0f, 88649.0f,
    88365.0f, 88082.0f, 87801.0f, 87520.0f, 87241.0f, 86963.0f, 86686.0f, 86410.0f,
    86135.0f, 85862.0f, 85589.0f, 85318.0f, 85047.0f, 84778.0f, 84510.0f, 84243.0f,
    83977.0f, 83712.0f, 83448.0f, 83184.0f, 82923.0f, 82662.0f, 82402.0f, 82143.0f,
    81885.0f, 81628.0f, 81372.0f, 81117.0f, 80863.0f, 80609.0f, 80357.0f, 80106.0f,
    79856.0f, 79607.0f, 79358.0f, 79111.0f, 78864.0f, 78618.0f, 78374.0f, 78130.0f,
    77887.0f, 77645.0f, 77404.0f, 77163.0f, 76924.0f, 76685.0f, 76447.0f, 76210.0f,
    75974.0f, 75739.0f, 75505.0f, 75271.0f, 75039.0f, 74807.0f, 74576.0f, 74345.0f,
    74116.0f, 73887.0f, 73659.0f, 73432.0f, 73206.0f, 72980.0f, 72755.0f, 72531.0f,
    72308.0f, 72085.0f, 71864.0f, 71642.0f, 71422.0f, 71203.0f, 70984.0f, 70766.0f,
    70548.0f, 70332.0f, 70116.0f, 69900.0f, 69686.0f, 69472.0f, 69259.0f, 69046.0f,
    68835.0f, 68624.0f, 68413.0f, 68203.0f, 67994.0f, 67786.0f, 67578.0f, 67371.0f,
    67165.0f, 66959.0f, 66754.0f, 66549.0f, 66345.0f, 66142.0f, 65939.0f, 65737.0f,
};

// Holds two stages: BufLine is the queue of packed sweeps, of which the first s32Line entries are
// waiting, and u8Data is the polar store with one sample per byte, indexed by bearing line and
// range step.
RADAR_RAW_DATA_STRUCT s_RadarRawData;
RADAR_IMAGE_DATA_STRUCT s_RadarImage;

namespace {

constexpr U32 PRIO_TASK = 2;
constexpr U32 RADAR_VIEW = 65;
constexpr U32 RADAR_PLUS_CHART_VIEW = 66;
constexpr U32 DISPLAY_MS = 500;
constexpr U32 MAX_SWEEPS = 1024;

constexpr FOURCHARID FCID_TRDD = FCID("TRDD"), FCID_CRDR = FCID("CRDR"), FCID_CRRD = FCID("CRRD"),
                     FCID_CRSE = FCID("CRSE"), FCID_CRXT = FCID("CRXT"), FCID_CVEW = FCID("CVEW");

// State used by the task's own handlers, which run one after another in the task loop, so its
// fields are read and written without resource 90. A null pRadarDataTimer means that no timer
// runs, and a null pRecordingFile that no recording is open.
struct DataState {
  U32 u32SectorBlankStart = 0;
  U32 u32SectorBlankEnd = 0;
  BOOLEAN bRadarDataReadyToggle = FALSE;
  BOOLEAN bRadarRecordingOn = FALSE;
  FILE* pRecordingFile = nullptr;
  U32 u32NextRadarRecordingNumber = 1;
  TIMER_INFO* pRadarDataTimer = nullptr;
  BOOLEAN bTimedTransmissionOn = FALSE;
  U32 eRadarState = RADAR_STATE_NOT_PRESENT;
  BOOLEAN bCurrentlyInRadarView = FALSE;
};

DataState s;

// Callers rely on this not returning: they carry on after the call as if the failed step had
// succeeded.
[[noreturn]] void vFatal(const char* pcText) {
  ERROR_error(__FILE__, __LINE__, pcText);
  U_RESET_vReset(FALSE, FALSE);
}

// May be called with no timer running. The pointer is cleared after the release, so a second stop
// does nothing and the next packet can allocate afresh.
void vStopTimer(void) {
  if (!s.pRadarDataTimer) return;
  L_TIMER_Stop(s.pRadarDataTimer);
  L_TIMER_Release(s.pRadarDataTimer);
  s.pRadarDataTimer = nullptr;
}

// Called for each accepted packet. A running timer is left alone, because restarting it with every
// packet would keep pushing the next tick away.
void vStartTimer(void) {
  if (s.pRadarDataTimer) return;
  s.pRadarDataTimer = L_TIMER_Allocate();
  if (!s.pRadarDataTimer || !L_TIMER_Start(s.pRadarDataTimer, DISPLAY_MS, DISPLAY_MS, SEMA_TIMER_RADAR_DATA))
    vFatal("T_RADAR_DATA_vStart_Timer Data Display Timer- Out of timers");
  log_me("radar data: sweeps in a radar view, the picture rebuilt every %u ms", (unsigned)DISPLAY_MS);
}

// Only the change of the value carries news: each call writes the opposite of the last one, so two
// pictures in a row never publish the same value.
void vToggleReady(void) {
  s.bRadarDataReadyToggle = s.bRadarDataReadyToggle ? FALSE : TRUE;
  H_DATABASE_bUpdateValueBoolean(FCID_CRDR, s.bRadarDataReadyToggle, PRIO_TASK);
}

// Also serves when nothing is open. With the pointer null, the next recorded packet opens a new
// file under the next number.
void vCloseRecording(void) {
  if (s.pRecordingFile) fclose(s.pRecordingFile);
  s.pRecordingFile = nullptr;
}

// Both stores cleared (pending sweeps dropped), the blanked sector filled,
// "CRDR" inverted, the display timer stopped.
void vReset(void) {
  {
    // The hold ends with this block, before the database write and the timer stop, so neither is
    // done with the resource taken.
    L_MUTEX_Hold hold(RES_RADAR_DATA);
    std::memset(&s_RadarImage, 0, sizeof s_RadarImage);
    std::memset(&s_RadarRawData, 0, sizeof s_RadarRawData);
    // Must follow the clearing of the raw store, which would otherwise wipe the blank samples
    // again. The picture itself stays all zero until the next rebuild.
    T_RADAR_DATA_vSectorFill(s.u32SectorBlankStart, s.u32SectorBlankEnd);
  }
  vToggleReady();
  vStopTimer();
}

// Writes the low byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
void vPutU32(U8* p, U32 v) {
  p[0] = static_cast<U8>(v);
  p[1] = static_cast<U8>(v >> 8);
  p[2] = static_cast<U8>(v >> 16);
  p[3] = static_cast<U8>(v >> 24);
}

// Appends one mail to the recording. The file is opened by the first packet after recording is
// switched on, not by the switch itself, so switching on and off without packets creates no file.
void vRecord(const MSG_RADAR_DATA* m) {
  if (!s.pRecordingFile) {
    char name[32];
    snprintf(name, sizeof name, "RadarRecording%u", (unsigned)s.u32NextRadarRecordingNumber);
    s.pRecordingFile = fopen(name, "wb");
    log_me("T_RADAR_DATA_vRadarRecord Recording File opened");
    if (!s.pRecordingFile) log_me("T_RADAR_DATA_vRadarRecord: %s could not be created", name);
    // Advances even if the file could not be created, so the next packet tries the following name.
    s.u32NextRadarRecordingNumber++;
  }
  if (!s.pRecordingFile) return;
  // Static, hence shared by all calls: this function must stay within the one task.
  static U8 record[RADAR_RECORD_BYTES];
  T_RADAR_DATA_vEncodeRecord(m, record);
  // The four-byte tag goes out first, and if it fails the rest is not written, so no body is
  // written after a failed tag.
  if (fwrite(record, 1, 4, s.pRecordingFile) != 4) {
    log_me("T_RADAR_DATA_vRadarRecord CRDR write error");
    return;
  }
  if (fwrite(record + 4, 1, RADAR_RECORD_BYTES - 4, s.pRecordingFile) != RADAR_RECORD_BYTES - 4)
    log_me("T_RADAR_DATA_vRadarRecord MSG_RADAR_DATA write error");
  // Hands every record to the operating system at once, so a later crash of the program does not
  // lose packets held in the stream's buffer.
  fflush(s.pRecordingFile);
}

// Queues the sweeps of one packet for the next tick. Outside a radar view the packet is ignored
// altogether, so it is not recorded either. The checks come before the timer start, so a rejected
// mail never sets the timer going; a valid one with zero sweeps does, and is recorded.
void vOnSweeps(const MSG_RADAR_DATA* m) {
  if (!s.bCurrentlyInRadarView) return;
  // The lower limit keeps the subtraction of the header length below from wrapping round to a huge
  // unsigned number; the upper one keeps the copies inside the mail's data area.
  if (m->u32DataLen < RADAR_PACKET_HEADER || m->u32DataLen > RADAR_DATA_BYTES ||
      m->u32SweepsPerPacket > MAX_SWEEPS) {
    log_me("radar data: sweep mail of %u bytes and %u sweeps dropped", (unsigned)m->u32DataLen,
           (unsigned)m->u32SweepsPerPacket);
    return;
  }
  vStartTimer();
  const U32 n = m->u32SweepsPerPacket;
  if (n != 0) {
    // M is the bytes per sweep, L the part that fits a buffer line, and D the distance between
    // sweeps, rounded down to whole 32-bit words. With 4 sweeps in 1030 bytes after the header, M
    // is 257 and D is 256, so sweep 2 starts 512 bytes past the header. Since D never exceeds M,
    // the last copy ends within n * M bytes.
    const U32 M = (m->u32DataLen - RADAR_PACKET_HEADER) / n;
    const U32 L = M < RADAR_SAMPLES ? M : RADAR_SAMPLES;
    const U32 D = M & ~3u;
    const U8* data = reinterpret_cast<const U8*>(m->u32Data);
    for (U32 i = 0; i < n; i++) {
      // Taken anew for each sweep, so a view waiting to copy the picture can get in between two
      // sweeps of a large packet.
      L_MUTEX_Hold hold(RES_RADAR_DATA);
      // When the buffer is full the sweeps already waiting are kept and the new ones dropped,
      // until a tick or a reset sets s32Line back to 0.
      if (s_RadarRawData.s32Line < static_cast<S32>(RADAR_LINES)) {
        CONTROL_BUF_LINE& b = s_RadarRawData.BufLine[s_RadarRawData.s32Line];
        std::memcpy(b.u8Data, data + RADAR_PACKET_HEADER + i * D, L);
        b.s32BytesInLine = static_cast<S32>(L);
        b.u32StepSize = m->u32Step;
        // A packet carries only its first bearing; the following sweeps take consecutive ones. The
        // sum is not limited here but checked when the sweep is placed.
        b.u32SweepPosition = m->u32SweepPosition + i;
        b.u32RangeIdx = m->u32RangeIdx;
        s_RadarRawData.s32Line++;
        if (M > RADAR_SAMPLES) log_me("WARNING: received radar data larger than buffer, data will be clipped");
      } else {
        log_me("WARNING: Control buffer full, discarding data");
      }
    }
  }
  // Records the mail as it arrived, including sweeps that were clipped or found no room in the
  // buffer.
  if (s.bRadarRecordingOn) vRecord(m);
}

// A mail out of range leaves the previous sector in force. An accepted one is blanked in the polar
// store at once, but shows in the picture only after the next rebuild. Lines of the former sector
// are not restored: they stay blank until a new sweep lands on them.
void vOnSector(const MSG_SECTOR_BLANK_DATA* m) {
  if (m->u32SectorBlankStart > RADAR_LINES || m->u32SectorBlankEnd > RADAR_LINES) {
    log_me("radar data: blanked sector %u..%u out of the turn, dropped", (unsigned)m->u32SectorBlankStart,
           (unsigned)m->u32SectorBlankEnd);
    return;
  }
  s.u32SectorBlankStart = m->u32SectorBlankStart;
  s.u32SectorBlankEnd = m->u32SectorBlankEnd;
  L_MUTEX_Hold hold(RES_RADAR_DATA);
  T_RADAR_DATA_vSectorFill(s.u32SectorBlankStart, s.u32SectorBlankEnd);
}

void vOnNewData(const MESSAGE_NEW_DATA* m) {
  const U32 v = m->dbValue.u32Val;
  switch (m->FourCharId) {
    case FCID_CRSE:
      // Depends on the timed transmission flag having arrived before the state change. Even when
      // the picture is kept, the state is stored below, so rebuilds stop reapplying the blanked
      // sector until the radar is active again.
      if (v == RADAR_STATE_READY && s.bTimedTransmissionOn) {
        // The standby pause of timed transmission keeps the picture.
      } else if (v == RADAR_STATE_NOT_PRESENT || v == RADAR_STATE_WARMING_UP || v == RADAR_STATE_STANDBY ||
                 v == RADAR_STATE_MANUAL_TUNE || v == RADAR_STATE_READY) {
        // Also stops the display timer; the next packet accepted in a radar view starts it again.
        vReset();
      }
      s.eRadarState = v;
      break;
    case FCID_CRRD:
      // Only the low byte of the value is looked at, so leftover bits above it do not matter:
      // 0x5501 still counts as on.
      s.bRadarRecordingOn = (v & 0xFF) == 1 ? TRUE : FALSE;
      if (!s.bRadarRecordingOn) vCloseRecording();
      break;
    case FCID_CRXT:
      s.bTimedTransmissionOn = (v & 0xFF) == 1 ? TRUE : FALSE;
      break;
    case FCID_CVEW:
      // Sweeps still waiting when the view is left stay in the buffer. After a return they are
      // placed by the first tick, ahead of the newer ones, which overwrite them on equal bearings.
      s.bCurrentlyInRadarView = v == RADAR_VIEW || v == RADAR_PLUS_CHART_VIEW;
      if (!s.bCurrentlyInRadarView) vStopTimer();
      break;
    default:
      break;
  }
}

// The sample of line `line` at range step r.
inline U8 u8At(U32 line, U32 r) { return s_RadarRawData.u8Data[line][r]; }

}  // namespace

void T_RADAR_DATA_vSectorFill(U32 u32Start, U32 u32End) {
  // 1024 stands for line 0: the run never reaches a line 1024.
  const U32 S = u32Start % RADAR_LINES;
  const U32 E = u32End % RADAR_LINES;
  if (u32Start > RADAR_LINES || u32End > RADAR_LINES || S == E) return;
  const U32 N = S < E ? E - S - 1 : E + 1023 - S;
  for (U32 k = 0; k < N; k++) std::memset(s_RadarRawData.u8Data[(S + k) % RADAR_LINES], RADAR_BLANK_SAMPLE, RADAR_SAMPLES);
}

// Unpacks the waiting sweeps into the polar store in order of arrival, so of two sweeps for one
// bearing the later wins. Resource 90 must be held by the caller.
void T_RADAR_DATA_vGenerateRadarImageData(void) {
  const S32 pending = s_RadarRawData.s32Line;
  for (S32 i = 0; i < pending && i < static_cast<S32>(RADAR_LINES); i++) {
    const CONTROL_BUF_LINE& b = s_RadarRawData.BufLine[i];
    // The store has no line from 1024 on, and writing one would run past the array. Such a sweep
    // is skipped, not wrapped to the start of the turn.
    if (b.u32SweepPosition >= RADAR_LINES) continue;
    U8* line = s_RadarRawData.u8Data[b.u32SweepPosition];
    // Each byte holds two 4-bit samples, so 200 bytes fill 400 range steps; the steps beyond keep
    // what an earlier sweep left there.
    U32 samples = 2 * static_cast<U32>(b.s32BytesInLine);
    if (samples > RADAR_SAMPLES) samples = RADAR_SAMPLES;
    for (U32 k = 0; k < samples; k++) {
      const U8 byte = b.u8Data[k / 2];
      // The high half is the nearer sample: 0xA3 gives 10 and then 3.
      line[k] = k % 2 == 0 ? byte >> 4 : byte & 0x0F;
    }
  }
  // Empties the queue; the old entries are simply overwritten by the next sweeps.
  s_RadarRawData.s32Line = 0;
}

// Runs on every tick: places the sweeps, blanks the sector, then maps the polar store to the
// square picture. The resource is let go between the steps, yet a view copying then still gets the
// previous whole picture, since only the last step writes it.
void T_RADAR_DATA_vRebuildPicture(void) {
  {
    L_MUTEX_Hold hold(RES_RADAR_DATA);
    T_RADAR_DATA_vGenerateRadarImageData();
  }
  // Has to come after the sweeps are placed, so that fresh echoes inside the sector are covered
  // again. In other states the sector is not reapplied here.
  if (s.eRadarState == RADAR_STATE_ACTIVE) {
    L_MUTEX_Hold hold(RES_RADAR_DATA);
    T_RADAR_DATA_vSectorFill(s.u32SectorBlankStart, s.u32SectorBlankEnd);
  }
  {
    L_MUTEX_Hold hold(RES_RADAR_DATA);
    auto& I = s_RadarImage.u8ImageLayout;
    for (U32 y = 511; y >= 1; y--) {
      U32 s8 = 0;  // whole 1/1024 turns from the y axis; only grows along the row
      U32 q = y * y;
      for (U32 x = 0; x <= y; x++) {
        // Keeps q equal to x * x + y * y without multiplying anew, as successive squares differ by
        // 2x - 1: for y = 3 it runs 9, 10, 13, 18.
        if (x > 0) q += 2 * x - 1;
        // Pixels less than two steps from the centre are never written and keep the zero of the
        // last clearing.
        if (q < 4) continue;
        // 262144 is 512 squared. q only grows along the row, so the first pixel outside the circle
        // ends it, and the picture's corners stay untouched.
        if (q > 262144) break;
        U32 r = static_cast<U32>(std::floor(std::sqrt(static_cast<double>(q))));
        if (r > 511) r = 511;
        // The four axis pixels fall exactly on a line and need no angle search; handling them here
        // also keeps x = 0 out of the division below.
        if (x == 0) {
          I[511][511 + y] = u8At(0, r);
          I[511 + y][511] = u8At(256, r);
          I[511][511 - y] = u8At(512, r);
          I[511 - y][511] = u8At(768, r);
          continue;
        }
        // The cotangent of the pixel's angle times 65536, the table's scale. The table steps by
        // 1/4096 turn, so every fourth entry is the border of a line. For x = 10, y = 100, P is
        // 655360: entry 64 (665398) is not below it but entry 68 (625997) is, so s8 ends at 16.
        // The limit of 126 keeps the index at 508 or less and s8 at 127 or less.
        const float P = static_cast<float>((65536u * y) / x);
        while (s8 <= 126 && P <= fpTangentTable4096[4 * (s8 + 1)]) s8++;
        I[511 + x][511 + y] = u8At(s8, r);
        I[511 - x][511 + y] = u8At(1023 - s8, r);
        I[511 - x][511 - y] = u8At(512 + s8, r);
        I[511 + x][511 - y] = u8At(511 - s8, r);
        // On the diagonal, swapping x and y gives the same pixel, and the second set would
        // overwrite it from the neighbouring line, 128 in place of 127.
        if (x != y) {
          I[511 + y][511 + x] = u8At(255 - s8, r);
          I[511 - y][511 + x] = u8At(768 + s8, r);
          I[511 - y][511 - x] = u8At(767 - s8, r);
          I[511 + y][511 - x] = u8At(256 + s8, r);
        }
      }
    }
  }
  // Comes after the resource is released, so whoever is told by the change finds the picture
  // finished and free to copy.
  vToggleReady();
}

// Waits while a rebuild holds the resource, then copies the whole structure; the destination must
// have room for all of it. The result is TRUE in every case, even if no sweep has come yet.
BOOLEAN T_RADAR_DATA_bCopyRadarData(RADAR_IMAGE_DATA_STRUCT* pDataDestination) {
  L_MUTEX_Hold hold(RES_RADAR_DATA);
  std::memcpy(pDataDestination, &s_RadarImage, sizeof s_RadarImage);
  return TRUE;
}

// Lays out one fixed-size record: the tag at 0, sixteen zero bytes at 4, the command at 20, seven
// numbers from 24 to 51 and the data from 52. The whole data area is copied whatever the used
// length, so records can be found by counting bytes.
void T_RADAR_DATA_vEncodeRecord(const MSG_RADAR_DATA* m, U8 au8Record[RADAR_RECORD_BYTES]) {
  std::memcpy(au8Record, "CRDR", 4);
  std::memset(au8Record + 4, 0, 16);
  vPutU32(au8Record + 20, CMD_ID_RADAR_DATA);
  // The order of this list is the order in the file; changing it makes existing recordings
  // unreadable.
  const U32 fields[7] = {m->u32Step,        m->u32SweepPosition, m->u32DataLen, m->u32SweepsPerRevolution,
                         m->u32SweepsPerPacket, m->u32RangeIdx, m->u32Gain};
  for (U32 i = 0; i < 7; i++) vPutU32(au8Record + 24 + 4 * i, fields[i]);
  std::memcpy(au8Record + 52, m->u32Data, RADAR_DATA_BYTES);
}

// Cmd alone decides which structure the mail is read as. The mail is not freed here; that is left
// to the caller.
void T_RADAR_DATA_vHandleMail(GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_RADAR_DATA:
      vOnSweeps(reinterpret_cast<const MSG_RADAR_DATA*>(pMsg));
      break;
    case CMD_ID_SECTOR_BLANK_DATA:
      vOnSector(reinterpret_cast<const MSG_SECTOR_BLANK_DATA*>(pMsg));
      break;
    case CMD_ID_NEW_DATA:
      vOnNewData(reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg));
      break;
    // Releases the file and the timer but does not end the task loop.
    case CMD_ID_SHUTDOWN:
      vCloseRecording();
      vStopTimer();
      break;
    default:
      break;
  }
}

void T_RADAR_DATA_vHandleEvent(SEMA Sema) {
  if (Sema == SEMA_MBOX_RADAR_DATA) {
    // Empties the mailbox completely, so several mails behind one wake-up are all dealt with.
    while (RTXCMSG* raw = L_MBOX_Receive(M_RADAR_DATA)) {
      T_RADAR_DATA_vHandleMail(reinterpret_cast<GENERIC_MESSAGE*>(raw));
      // The mail is gone after this, which is why the handlers copy what they need and keep no
      // pointer into it.
      H_MEMORY_vDumpMail(raw);
    }
  } else if (Sema == SEMA_TIMER_RADAR_DATA) {
    T_RADAR_DATA_vRebuildPicture();
  }
}

void T_RADAR_DATA_vInit(void) {
  // A TRUE result means that the entry already has another owner; going on would leave two tasks
  // claiming the same name.
  if (H_DATABASE_bUpdateEverythingU32(FCID_TRDD, M_RADAR_DATA, PRIO_TASK, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER))
    vFatal("Somebody else registered the Radar Task Maibox");
  for (FOURCHARID id : {FCID_CVEW, FCID_CRSE, FCID_CRRD, FCID_CRXT})
    H_DATABASE_bRegisterForDataWithConditions(id, M_RADAR_DATA, TRUE, FALSE, FALSE);
  {
    L_MUTEX_Hold hold(RES_RADAR_DATA);
    std::memset(&s_RadarRawData, 0, sizeof s_RadarRawData);
    T_RADAR_DATA_vSectorFill(s.u32SectorBlankStart, s.u32SectorBlankEnd);
    std::memset(&s_RadarImage, 0, sizeof s_RadarImage);
  }
  H_DATABASE_bUpdateEverythingBoolean(FCID_CRDR, s.bRadarDataReadyToggle, PRIO_TASK, D_UNKNOWN, nullptr,
                                      DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingBoolean(FCID_CRRD, s.bRadarRecordingOn, PRIO_TASK, D_UNKNOWN, nullptr,
                                      DB_TIMEOUT_NEVER);
}

void T_RADAR_DATA_vMain(void) {
  T_RADAR_DATA_vInit();
  static const SEMA waitList[] = {SEMA_MBOX_RADAR_DATA, SEMA_TIMER_RADAR_DATA, 0};
  // One event is finished before the next is waited for, so a mail and a tick never run at the
  // same time.
  for (;;) T_RADAR_DATA_vHandleEvent(L_SEMA_WaitMultiple(waitList));
}

BOOLEAN T_RADAR_DATA_bTimerExists(void) { return s.pRadarDataTimer ? TRUE : FALSE; }

// The timer and the file must go first: the assignment overwrites their pointers, and both would
// be left running or open. Recording numbers start again at 1, and the database is not told of the
// change.
void T_RADAR_DATA_vResetForTest(void) {
  vStopTimer();
  vCloseRecording();
  s = DataState();
  std::memset(&s_RadarRawData, 0, sizeof s_RadarRawData);
  std::memset(&s_RadarImage, 0, sizeof s_RadarImage);
}
