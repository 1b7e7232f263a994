#!/usr/bin/python3
"""A FUSE file system that never answers: every call after mounting blocks
for good, as on a network mount whose server went away.

    hung_fs.py MOUNT_POINT

Runs in the foreground until killed. Killing it (SIGKILL) aborts the
connection, so calls stuck on the mount fail instead of waiting; unmount
with `umount -l` or `fusermount -u -z`.
"""
import sys
import threading

try:
    from fusepy import FUSE, Operations
except ImportError:  # the upstream name of the module
    from fuse import FUSE, Operations


class Hung(Operations):
    def __call__(self, op, *args):
        if op in ("init", "destroy"):
            return super().__call__(op, *args)
        threading.Event().wait()  # never set


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    FUSE(Hung(), sys.argv[1], foreground=True, nothreads=True, fsname="hung_fs")
