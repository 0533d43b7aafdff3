// The board's mount and umount of the card slots on a PC. A card is the
// slot's partition (or whole-device) node under the board root:
// - a folder there is a card whose files are that folder; "mounting" it
//   makes the mount point a link to it. A read-write mount of a folder whose
//   owner write bit is clear fails with EROFS (the card's protect switch);
// - a FAT image file there is loop-mounted for real, which only a process
//   allowed to mount (root in a mount namespace of its own) can do; anywhere
//   else the mount fails with EPERM and a log line, and the slot stays empty.
// Both answer like mount(2) / umount(2): 0, or -1 with errno set.
#pragma once

// Board paths (mapped through DD_BOARD_sPath).
int DD_MOUNT_nMount(const char* pcSource, const char* pcTarget, const char* pcType, unsigned long ulFlags,
                    const char* pcData);
int DD_MOUNT_nUmount(const char* pcTarget);
