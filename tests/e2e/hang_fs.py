#!/usr/bin/python3
"""A folder that stops answering, for the end-to-end close tests.

Mirrors SOURCE at MOUNT (FUSE, through Debian's python3-fusepy). Listing a
folder named "Hung" blocks, as on a share that dropped off, until the file
RELEASE exists; the first such listing writes the file ENTERED. Given
TRIGGER and FOLDER (a path below MOUNT, "/lib"), listing FOLDER blocks the
same way once the file TRIGGER exists: a share that drops off while the
program is shown it. Everything else passes through: what the program needs
to list, measure and rename.

    hang_fs.py SOURCE MOUNT ENTERED RELEASE [TRIGGER FOLDER]
"""
import errno
import os
import sys
import time

import fusepy


class HangingMirror(fusepy.Operations):
    def __init__(self, source, entered, release, trigger=None, folder=None):
        self.source = source
        self.entered = entered
        self.release = release
        self.trigger = trigger
        self.folder = folder

    def _hangs(self, path):
        if os.path.basename(path) == "Hung":
            return True
        return (self.trigger is not None and path == self.folder
                and os.path.exists(self.trigger))

    def _real(self, path):
        return os.path.join(self.source, path.lstrip("/"))

    def getattr(self, path, fh=None):
        try:
            st = os.lstat(self._real(path))
        except OSError as error:
            raise fusepy.FuseOSError(error.errno)
        return {key: getattr(st, key) for key in (
            "st_mode", "st_nlink", "st_uid", "st_gid", "st_size",
            "st_atime", "st_mtime", "st_ctime")}

    def readdir(self, path, fh):
        if self._hangs(path):
            if not os.path.exists(self.entered):
                with open(self.entered, "w") as out:
                    out.write(path + "\n")
            while not os.path.exists(self.release):
                time.sleep(0.05)
        try:
            names = os.listdir(self._real(path))
        except OSError as error:
            raise fusepy.FuseOSError(error.errno)
        return [".", ".."] + names

    def rename(self, old, new):
        real_new = self._real(new)
        if os.path.lexists(real_new):
            raise fusepy.FuseOSError(errno.EEXIST)
        os.rename(self._real(old), real_new)

    def statfs(self, path):
        st = os.statvfs(self._real(path))
        return {key: getattr(st, key) for key in (
            "f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree",
            "f_files", "f_flag", "f_frsize", "f_namemax")}


if __name__ == "__main__":
    source, mount, entered, release = sys.argv[1:5]
    trigger, folder = (sys.argv[5:7] + [None, None])[:2]
    fusepy.FUSE(HangingMirror(os.path.realpath(source), entered, release, trigger, folder),
                mount, foreground=True, nothreads=False)
