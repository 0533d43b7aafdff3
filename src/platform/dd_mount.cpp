// Board stand-in for the card mounts (see the header). A mount point is
// "mounted" while it is a link to a card folder or a real mount point of a
// loop-mounted image; "unmounted" it is an empty folder again, as on the
// board. Nothing outside the board root is touched except the loop device
// that carries an image, which is released with the mount (auto-clear).
#include "platform/dd_mount.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/loop.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "kernel/l_log.h"
#include "platform/dd_board.h"

namespace {

bool bEmptyDir(const std::string& path) {
  DIR* d = opendir(path.c_str());
  if (d == nullptr) return false;
  bool empty = true;
  while (dirent* e = readdir(d))
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) empty = false;
  closedir(d);
  return empty;
}

// A real mount point: another device than its parent folder.
bool bIsMountPoint(const std::string& path) {
  struct stat st, parent;
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (stat((path + "/..").c_str(), &parent) != 0) return false;
  return st.st_dev != parent.st_dev;
}

// Makes the mount point an empty folder that can take a mount, or says why not.
int nFreeTarget(const std::string& target) {
  struct stat st;
  if (lstat(target.c_str(), &st) != 0) return mkdir(target.c_str(), 0755) == 0 || errno == EEXIST ? 0 : errno;
  if (S_ISLNK(st.st_mode) || bIsMountPoint(target)) return EBUSY;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  return bEmptyDir(target) ? 0 : EBUSY;
}

// Attaches the image to a free loop device (released when it is unmounted);
// -1 with errno.
int nAttachLoop(const std::string& image, bool bReadOnly, std::string* pDevice) {
  const int ctl = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  if (ctl < 0) return -1;
  const int n = ioctl(ctl, LOOP_CTL_GET_FREE);
  const int saved = errno;
  close(ctl);
  if (n < 0) {
    errno = saved;
    return -1;
  }
  char dev[32];
  snprintf(dev, sizeof dev, "/dev/loop%d", n);
  const int img = open(image.c_str(), (bReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (img < 0) return -1;
  const int loop = open(dev, (bReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (loop < 0) {
    const int e = errno;
    close(img);
    errno = e;
    return -1;
  }
  loop_config cfg;
  memset(&cfg, 0, sizeof cfg);
  cfg.fd = (unsigned)img;
  cfg.info.lo_flags = LO_FLAGS_AUTOCLEAR | (bReadOnly ? LO_FLAGS_READ_ONLY : 0);
  int rc = ioctl(loop, LOOP_CONFIGURE, &cfg);
  if (rc != 0 && errno == EINVAL) {  // older kernels
    rc = ioctl(loop, LOOP_SET_FD, img);
    if (rc == 0) {
      loop_info64 info;
      memset(&info, 0, sizeof info);
      info.lo_flags = LO_FLAGS_AUTOCLEAR;
      ioctl(loop, LOOP_SET_STATUS64, &info);
    }
  }
  const int e = errno;
  close(img);
  close(loop);
  if (rc != 0) {
    errno = e;
    return -1;
  }
  *pDevice = dev;
  return 0;
}

}  // namespace

int DD_MOUNT_nMount(const char* pcSource, const char* pcTarget, const char* pcType, unsigned long ulFlags,
                    const char* pcData) {
  const std::string source = DD_BOARD_sPath(pcSource), target = DD_BOARD_sPath(pcTarget);
  if (source.empty() || target.empty() || pcSource[0] != '/' || pcTarget[0] != '/') {
    errno = EINVAL;
    return -1;
  }
  struct stat st;
  if (stat(source.c_str(), &st) != 0) return -1;  // no such node: errno from stat
  const bool bReadOnly = (ulFlags & MS_RDONLY) != 0;
  if (S_ISDIR(st.st_mode)) {
    if (!bReadOnly && (st.st_mode & S_IWUSR) == 0) {
      errno = EROFS;
      return -1;
    }
    const int busy = nFreeTarget(target);
    if (busy != 0) {
      errno = busy;
      return -1;
    }
    rmdir(target.c_str());
    if (symlink(source.c_str(), target.c_str()) != 0) return -1;
    return 0;
  }
  if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
    errno = ENOTBLK;
    return -1;
  }
  const int busy = nFreeTarget(target);
  if (busy != 0) {
    errno = busy;
    return -1;
  }
  std::string device = source;
  if (S_ISREG(st.st_mode) && nAttachLoop(source, bReadOnly, &device) != 0) {
    const int e = errno;
    log_me("card: %s cannot be loop-mounted here (%s): no card", pcSource, strerror(e));
    errno = e == EACCES ? EPERM : e;
    return -1;
  }
  if (mount(device.c_str(), target.c_str(), pcType, ulFlags, pcData) != 0) {
    const int e = errno;
    if (e == EPERM) log_me("card: %s cannot be mounted by this process: no card", pcSource);
    if (device != source) {  // give the loop device back at once
      const int loop = open(device.c_str(), O_RDONLY | O_CLOEXEC);
      if (loop >= 0) {
        ioctl(loop, LOOP_CLR_FD, 0);
        close(loop);
      }
    }
    errno = e;
    return -1;
  }
  return 0;
}

int DD_MOUNT_nUmount(const char* pcTarget) {
  const std::string target = DD_BOARD_sPath(pcTarget);
  if (target.empty()) {
    errno = EINVAL;
    return -1;
  }
  struct stat st;
  if (lstat(target.c_str(), &st) != 0) return -1;
  if (S_ISLNK(st.st_mode)) {
    if (unlink(target.c_str()) != 0) return -1;
    mkdir(target.c_str(), 0755);
    return 0;
  }
  if (bIsMountPoint(target)) return umount(target.c_str());
  errno = EINVAL;  // not mounted, as umount(2) says
  return -1;
}
