#!/usr/bin/python3
"""A read-only FUSE file system for tests whose directories report the inode
numbers they are given, so that different directories can share one, as
some FUSE and network file systems do.

    identity_fs.py TREE_JSON MOUNTPOINT

TREE_JSON maps each path below the mount ("" is the root) to {"dir": INODE},
{"file": TEXT}, {"link": TARGET} or {"zeros": SIZE, "seconds": TIME}: SIZE
zero bytes that take about TIME seconds to read through, a slow file. Runs in the foreground until unmounted
or ended by SIGTERM.
"""
import errno
import json
import stat
import sys
import time

try:
    from fusepy import FUSE, FuseOSError, Operations  # Debian's name
except ImportError:
    from fuse import FUSE, FuseOSError, Operations


class IdentityFs(Operations):
    def __init__(self, tree):
        self.tree = tree
        # Files and links get inode numbers of their own, above any directory's.
        first = max([n["dir"] for n in tree.values() if "dir" in n] + [0]) + 1
        self.inodes = {path: first + i for i, path in enumerate(sorted(tree))}

    def node(self, path):
        key = path.strip("/")
        if key not in self.tree:
            raise FuseOSError(errno.ENOENT)
        return key, self.tree[key]

    def getattr(self, path, fh=None):
        key, node = self.node(path)
        attrs = dict(st_uid=0, st_gid=0, st_nlink=1, st_atime=0, st_mtime=0, st_ctime=0)
        if "dir" in node:
            attrs.update(st_mode=stat.S_IFDIR | 0o755, st_nlink=2, st_ino=node["dir"])
        elif "zeros" in node:
            attrs.update(st_mode=stat.S_IFREG | 0o644, st_size=node["zeros"],
                         st_ino=self.inodes[key])
        elif "file" in node:
            attrs.update(st_mode=stat.S_IFREG | 0o644, st_size=len(node["file"].encode()),
                         st_ino=self.inodes[key])
        else:
            attrs.update(st_mode=stat.S_IFLNK | 0o777, st_size=len(node["link"].encode()),
                         st_ino=self.inodes[key])
        return attrs

    def readdir(self, path, fh):
        key, _ = self.node(path)
        prefix = key + "/" if key else ""
        names = [p[len(prefix):] for p in self.tree
                 if p != key and p.startswith(prefix) and "/" not in p[len(prefix):]]
        return [".", ".."] + names

    def readlink(self, path):
        return self.node(path)[1]["link"]

    def open(self, path, flags):
        self.node(path)
        return 0

    def read(self, path, size, offset, fh):
        node = self.node(path)[1]
        if "zeros" in node:
            size = max(0, min(size, node["zeros"] - offset))
            time.sleep(node["seconds"] * size / node["zeros"])
            return bytes(size)
        return node["file"].encode()[offset:offset + size]


if __name__ == "__main__":
    # One request at a time: a slow file's reads take their time one after another.
    FUSE(IdentityFs(json.loads(sys.argv[1])), sys.argv[2], foreground=True, ro=True,
         use_ino=True, nothreads=True)
