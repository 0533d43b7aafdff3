// Card insertion and removal on the board of a PC (see the header).
#include "cardslot_lib.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace cardslot {
namespace {

// Slot 1 maps to host 2, the same number DiskName uses; Insert and Remove reject other slots
// before calling either.
const char* Host(int slot) { return slot == 0 ? "mmc0" : "mmc2"; }

// Returns false so that a caller can report and leave in one statement; a null error drops the
// message.
bool Fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

bool WriteText(const fs::path& p, const std::string& text) {
  std::ofstream f(p);
  f << text << "\n";
  return static_cast<bool>(f);
}

}  // namespace

std::string DiskName(int slot) { return slot == 0 ? "mmcblk0" : "mmcblk2"; }

// Board "/b" and slot 1 give "/b/dev/mmcblk2p1", or "/b/dev/mmcblk2", the disk node itself, when
// not partitioned.
std::string CardNode(const std::string& board, int slot, bool partitioned) {
  return board + "/dev/" + DiskName(slot) + (partitioned ? "p1" : "");
}

bool Insert(const std::string& board, int slot, const Card& card, std::string* error) {
  if (slot != 0 && slot != 1) return Fail(error, "slot must be 0 or 1");
  std::error_code ec;
  const fs::path dev = fs::path(board) / "dev";
  const fs::path disk = dev / DiskName(slot);
  // symlink_status looks at the link itself, so a whole-device card whose image has since gone
  // still counts as present.
  if (fs::exists(fs::symlink_status(disk, ec))) return Fail(error, "slot " + std::to_string(slot) + " holds a card");
  const fs::path entry = fs::path(board) / "sys/class/mmc_host" / Host(slot) / (std::string(Host(slot)) + ":0001");
  fs::create_directories(entry / "block" / DiskName(slot), ec);
  if (ec) return Fail(error, "sysfs entry: " + ec.message());
  if (!WriteText(entry / "cid", card.cid) || !WriteText(entry / "type", card.type))
    return Fail(error, "sysfs attributes cannot be written");
  const fs::path node = CardNode(board, slot, card.partitioned);
  // A partition node can remain without its disk node after a failed insertion, and create_symlink
  // fails on an existing name. Only a link is removed, not its target.
  fs::remove_all(node, ec);
  if (!card.image.empty()) {
    // An image wins over a folder. The path is made absolute because a relative target would be
    // resolved from the dev directory.
    fs::create_symlink(fs::absolute(card.image), node, ec);
  } else if (!card.folder.empty()) {
    fs::create_directories(card.folder, ec);
    if (!ec) fs::create_symlink(fs::absolute(card.folder), node, ec);
  } else {
    fs::create_directories(node, ec);
  }
  if (ec) return Fail(error, "card node: " + ec.message());
  if (card.image.empty()) {
    const fs::perms w = fs::perms::owner_write;
    // This follows the link, so the caller's own folder changes; add restores the bit after an
    // earlier read-only insertion.
    fs::permissions(node, w, card.readOnly ? fs::perm_options::remove : fs::perm_options::add, ec);
  }
  // The disk node comes last: its event tells the unit.
  if (card.partitioned && !WriteText(disk, "")) return Fail(error, "disk node cannot be made");
  return true;
}

bool Remove(const std::string& board, int slot, std::string* error) {
  if (slot != 0 && slot != 1) return Fail(error, "slot must be 0 or 1");
  std::error_code ec;
  fs::remove_all(fs::path(board) / "sys/class/mmc_host" / Host(slot) / (std::string(Host(slot)) + ":0001"), ec);
  // a card folder of the caller (a link here) keeps its files
  for (bool partitioned : {true, false}) {
    // Both names are cleared because the caller doesn't say how the card was inserted.
    const fs::path node = CardNode(board, slot, partitioned);
    if (fs::is_symlink(fs::symlink_status(node, ec)))
      fs::remove(node, ec);
    else
      fs::remove_all(node, ec);
  }
  if (ec) return Fail(error, ec.message());
  return true;
}

}  // namespace cardslot
