/* faultfs: a drive that lies or dies, for the tests.
 *
 * Serves one image file as the file "disk" of a FUSE file system, so that a
 * loop device put on it is a block device whose reads and writes this
 * program sees. Writing a word into the file "control" changes what the
 * drive does from then on:
 *
 *   normal          reads and writes reach the image
 *   corrupt-reads   every 512-byte sector read comes back with one byte flipped
 *   fail-reads      every read fails with EIO
 *   fail-writes     every write fails with EIO
 *   forget          writes are kept in memory (and read back from there)
 *                   until a flush (fsync of "disk", which a loop device
 *                   sends for the file system's flushes) puts them on the
 *                   image: a drive with a volatile write cache
 *   cut             in "forget": drops every write not yet flushed, as a
 *                   power cut would; the drive then goes on forgetting
 *
 * Usage: faultfs IMAGE MOUNTPOINT [FUSE options]; run it with -f -s.
 * "disk" is opened for direct I/O, so no read is ever answered from the
 * kernel's cache of this file system: each one comes here. */
#define FUSE_USE_VERSION 26
#define _GNU_SOURCE

#include <fuse.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum mode { normal, corruptReads, failReads, failWrites, forget };

static const char* const modeNames[] = {"normal", "corrupt-reads", "fail-reads", "fail-writes",
                                        "forget"};

static int image = -1;
static enum mode current = normal;

/* The writes not yet flushed, in "forget": a copy of the image's bytes with
 * a mark for each 512-byte sector that holds a write. Made on entering the
 * mode; the image itself is only written by a flush. */
enum { sector = 512 };
static unsigned char* pending = NULL;
static unsigned char* pendingSectors = NULL;
static off_t imageSize = 0;

static int startForgetting(void) {
    if (pending != NULL) {
        return 0;
    }
    struct stat backing;
    if (fstat(image, &backing) != 0) {
        return -errno;
    }
    imageSize = backing.st_size;
    pending = malloc((size_t)imageSize);
    pendingSectors = calloc((size_t)(imageSize / sector + 1), 1);
    return pending != NULL && pendingSectors != NULL ? 0 : -ENOMEM;
}

static void forgetUnflushed(void) {
    if (pendingSectors != NULL) {
        memset(pendingSectors, 0, (size_t)(imageSize / sector + 1));
    }
}

/* Reads a range as the drive holds it: the image, under what is pending. */
static ssize_t readForgetting(char* buffer, size_t size, off_t offset) {
    const ssize_t count = pread(image, buffer, size, offset);
    if (count <= 0) {
        return count;
    }
    for (off_t at = offset; at < offset + count;) {
        const off_t index = at / sector;
        const off_t end = (index + 1) * sector < offset + count ? (index + 1) * sector
                                                                : offset + count;
        if (pendingSectors[index]) {
            memcpy(buffer + (at - offset), pending + at, (size_t)(end - at));
        }
        at = end;
    }
    return count;
}

/* Keeps a write in memory; a sector only partly written takes the rest of
 * its bytes from the drive first. */
static ssize_t writeForgetting(const char* buffer, size_t size, off_t offset) {
    if (offset < 0 || offset + (off_t)size > imageSize) {
        return -1;
    }
    for (off_t index = offset / sector; index * sector < offset + (off_t)size; ++index) {
        if (!pendingSectors[index]) {
            const off_t start = index * sector;
            const size_t length =
                (size_t)(start + sector <= imageSize ? sector : imageSize - start);
            if (pread(image, pending + start, length, start) < 0) {
                return -1;
            }
            pendingSectors[index] = 1;
        }
    }
    memcpy(pending + offset, buffer, size);
    return (ssize_t)size;
}

/* Puts every pending sector on the image, then the image on its disk. */
static int flushForgetting(void) {
    for (off_t index = 0; index * sector < imageSize; ++index) {
        if (pendingSectors[index]) {
            const off_t start = index * sector;
            const size_t length =
                (size_t)(start + sector <= imageSize ? sector : imageSize - start);
            if (pwrite(image, pending + start, length, start) != (ssize_t)length) {
                return -EIO;
            }
            pendingSectors[index] = 0;
        }
    }
    return fsync(image) == 0 ? 0 : -errno;
}

static int faultGetattr(const char* path, struct stat* properties) {
    memset(properties, 0, sizeof *properties);
    if (strcmp(path, "/") == 0) {
        properties->st_mode = S_IFDIR | 0755;
        properties->st_nlink = 2;
        return 0;
    }
    if (strcmp(path, "/control") == 0) {
        properties->st_mode = S_IFREG | 0666;
        properties->st_nlink = 1;
        return 0;
    }
    if (strcmp(path, "/disk") == 0) {
        struct stat backing;
        if (fstat(image, &backing) != 0) {
            return -errno;
        }
        properties->st_mode = S_IFREG | 0666;
        properties->st_nlink = 1;
        properties->st_size = backing.st_size;
        return 0;
    }
    return -ENOENT;
}

static int faultReaddir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset,
                        struct fuse_file_info* info) {
    (void)offset;
    (void)info;
    if (strcmp(path, "/") != 0) {
        return -ENOENT;
    }
    fill(buffer, ".", NULL, 0);
    fill(buffer, "..", NULL, 0);
    fill(buffer, "disk", NULL, 0);
    fill(buffer, "control", NULL, 0);
    return 0;
}

static int faultOpen(const char* path, struct fuse_file_info* info) {
    if (strcmp(path, "/disk") == 0) {
        info->direct_io = 1;
        return 0;
    }
    return strcmp(path, "/control") == 0 ? 0 : -ENOENT;
}

static int faultRead(const char* path, char* buffer, size_t size, off_t offset,
                     struct fuse_file_info* info) {
    (void)info;
    if (strcmp(path, "/control") == 0) {
        const char* name = modeNames[current];
        const size_t length = strlen(name);
        if ((size_t)offset >= length) {
            return 0;
        }
        const size_t count = length - (size_t)offset < size ? length - (size_t)offset : size;
        memcpy(buffer, name + offset, count);
        return (int)count;
    }
    if (current == failReads) {
        return -EIO;
    }
    const ssize_t count = current == forget ? readForgetting(buffer, size, offset)
                                            : pread(image, buffer, size, offset);
    if (count < 0) {
        return -errno;
    }
    if (current == corruptReads) {
        /* One byte in each sector: whatever a file holds, it reads wrong. */
        for (off_t at = (offset + 511) / 512 * 512 + 7; at < offset + count; at += 512) {
            buffer[at - offset] ^= 0x5A;
        }
    }
    return (int)count;
}

/* The control word written: "word" or "word\n". */
static int isWord(const char* buffer, size_t size, const char* word) {
    const size_t length = strlen(word);
    return size >= length && memcmp(buffer, word, length) == 0 &&
           (size == length || buffer[length] == '\n');
}

static int faultWrite(const char* path, const char* buffer, size_t size, off_t offset,
                      struct fuse_file_info* info) {
    (void)info;
    if (strcmp(path, "/control") == 0) {
        if (isWord(buffer, size, "cut")) {
            if (current != forget) {
                return -EINVAL;
            }
            forgetUnflushed();
            return (int)size;
        }
        for (size_t mode = 0; mode < sizeof modeNames / sizeof *modeNames; ++mode) {
            if (isWord(buffer, size, modeNames[mode])) {
                if (current == forget && (enum mode)mode != forget) {
                    return -EINVAL; /* what it forgot cannot come back */
                }
                if ((enum mode)mode == forget) {
                    const int started = startForgetting();
                    if (started != 0) {
                        return started;
                    }
                }
                current = (enum mode)mode;
                return (int)size;
            }
        }
        return -EINVAL;
    }
    if (current == failWrites) {
        return -EIO;
    }
    const ssize_t count = current == forget ? writeForgetting(buffer, size, offset)
                                            : pwrite(image, buffer, size, offset);
    return count < 0 ? -errno : (int)count;
}

static int faultTruncate(const char* path, off_t size) {
    (void)size;
    return strcmp(path, "/control") == 0 ? 0 : -EPERM;
}

static int faultFsync(const char* path, int dataOnly, struct fuse_file_info* info) {
    (void)info;
    if (strcmp(path, "/disk") != 0) {
        return 0;
    }
    if (current == failWrites) {
        return -EIO;
    }
    if (current == forget) {
        return flushForgetting();
    }
    const int result = dataOnly ? fdatasync(image) : fsync(image);
    return result == 0 ? 0 : -errno;
}

int main(int argc, char* argv[]) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s IMAGE MOUNTPOINT [FUSE options]\n", argv[0]);
        return 2;
    }
    image = open(argv[1], O_RDWR | O_CLOEXEC);
    if (image < 0) {
        perror(argv[1]);
        return 1;
    }
    static struct fuse_operations operations;
    operations.getattr = faultGetattr;
    operations.readdir = faultReaddir;
    operations.open = faultOpen;
    operations.read = faultRead;
    operations.write = faultWrite;
    operations.truncate = faultTruncate;
    operations.fsync = faultFsync;
    /* FUSE takes the mount point and its options; the image is ours. */
    argv[1] = argv[0];
    return fuse_main(argc - 1, argv + 1, &operations, NULL);
}
