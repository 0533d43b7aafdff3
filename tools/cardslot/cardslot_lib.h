// Puts cards into the board's two slots and takes them out, as the kernel
// of the board shows them: the card's sysfs entry under its MMC host
// ("mmc0" for slot 0, "mmc2" for slot 1) with "cid", "type" and "block",
// then its partition node and last its disk node in "/dev" (whose events
// wake the unit's hot-plug thread). The partition node is the card: a
// folder (or a link to one) holding its files, or a FAT image file.
#pragma once

#include <string>

namespace cardslot {

struct Card {
  std::string folder;      // the card's files; empty: a new empty card folder
  std::string image;       // a FAT image file instead of a folder
  bool readOnly = false;   // the write-protect switch (clears the owner write bit)
  bool partitioned = true; // false: only the whole-device node is there
  std::string cid = "035344534430324780ffffffff00c201";
  std::string type = "SD";
};

// The disk node name of a slot's card ("mmcblk0", "mmcblk2").
std::string DiskName(int slot);
// The board's node that holds the card (the folder its files are in for a folder card).
std::string CardNode(const std::string& board, int slot, bool partitioned = true);
bool Insert(const std::string& board, int slot, const Card& card, std::string* error);
bool Remove(const std::string& board, int slot, std::string* error);

}  // namespace cardslot
