/* The least work a correct run can do when it follows the announcement
 * steps as written, as a yardstick for the program.
 *
 *   floor [-n] [CONFIG]       (default TOVAL.CFG in the current directory)
 *
 * It follows the announcement algorithm as written, with no cleverness
 * between releases: read the configuration; list the inbound for *.SDA;
 * then for every release list the inbound and the SDN directory for the
 * release's files (taking size and attributes of the matching names only),
 * read the .SDA file, list the output directory for the highest message
 * number, write the message in one call (stored: a new N.MSG; packet: into
 * the one packet of the run) and append the log line. Its messages carry
 * the same kind of content as the program's, not the same bytes.
 *
 * It makes its output durable as the program does: it locks the output
 * directory and the log's directory (flock) for the whole run; every
 * message, and the packet, is created without a name (O_TMPFILE), synced
 * and only then linked to its name; a run that wrote something ends by
 * syncing the log, the output directory and, when the run created the log,
 * the log's directory. A log in the output directory is locked once. With
 * -n it takes no lock and syncs nothing, to show what durability costs. */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#define MAX_RELEASES 4096
#define MAX_ROWS 10

struct config {
  char inbound[256], sdn[256], output[256], logfile[256];
  int packet;
};

static struct config cfg;
static char names[MAX_RELEASES][13];
static int name_count;
static char message[65536];
static int packet_fd = -1;
static char packet_path[512];
static int durable = 1;
static int output_fd = -1, log_dir_fd = -1;
static char log_dir[256];
static int log_created;

static void fail(const char *what) {
  perror(what);
  exit(1);
}

static void take_value(const char *line, const char *key, char *into) {
  size_t n = strlen(key);
  if (strncasecmp(line, key, n) == 0 && line[n] == ' ') {
    snprintf(into, 256, "%s", line + n + 1);
  }
}

static void read_config(const char *path) {
  char text[8192];
  int fd = open(path, O_RDONLY);
  if (fd < 0) fail(path);
  ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got < 0) fail(path);
  text[got] = 0;
  for (char *line = strtok(text, "\r\n"); line; line = strtok(NULL, "\r\n")) {
    take_value(line, "INBOUND", cfg.inbound);
    take_value(line, "SDN_DIR", cfg.sdn);
    take_value(line, "OUTPUT", cfg.output);
    take_value(line, "LOGFILE", cfg.logfile);
    if (strcasecmp(line, "PACKET") == 0) cfg.packet = 1;
  }
}

/* An 8.3 name: 1-8 characters, optionally "." and 1-3 more. */
static int is_dos_name(const char *name) {
  const char *dot = strchr(name, '.');
  size_t len = strlen(name);
  if (dot == NULL) return len >= 1 && len <= 8;
  size_t stem = (size_t)(dot - name), ext = len - stem - 1;
  return stem >= 1 && stem <= 8 && ext >= 1 && ext <= 3 &&
         strchr(dot + 1, '.') == NULL && strchr(name, ' ') == NULL;
}

/* Attributes of a matching name: a regular file that is not hidden or
 * system. Gives its size, or -1 when a search would not find it. */
static long long admitted_size(int dirfd, const char *dir, const char *name) {
  struct stat st;
  if (fstatat(dirfd, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) return -1;
  char path[512], value[64];
  snprintf(path, sizeof path, "%s/%s", dir, name);
  ssize_t got = getxattr(path, "user.DOSATTRIB", value, sizeof value - 1);
  if (got > 0) {
    value[got] = 0;
    if (strtol(value, NULL, 16) & 0x06) return -1;
  }
  return st.st_size;
}

static int by_name(const void *a, const void *b) { return strcmp(a, b); }

static void list_releases(void) {
  DIR *dir = opendir(cfg.inbound);
  if (dir == NULL) fail(cfg.inbound);
  struct dirent *e;
  while ((e = readdir(dir)) != NULL) {
    size_t len = strlen(e->d_name);
    if (len < 5 || strcasecmp(e->d_name + len - 4, ".SDA") != 0) continue;
    if (!is_dos_name(e->d_name) || name_count == MAX_RELEASES) continue;
    if (admitted_size(dirfd(dir), cfg.inbound, e->d_name) < 0) continue;
    snprintf(names[name_count++], 13, "%s", e->d_name);
  }
  closedir(dir);
  qsort(names, (size_t)name_count, sizeof names[0], by_name);
}

/* Rows for the names of `dirpath` that begin with `stem` and end in .SDN. */
static int list_files(const char *dirpath, const char *stem, char *out,
                      int rows) {
  DIR *dir = opendir(dirpath);
  if (dir == NULL) return rows;
  size_t stem_len = strlen(stem);
  struct dirent *e;
  while ((e = readdir(dir)) != NULL) {
    size_t len = strlen(e->d_name);
    if (rows == MAX_ROWS || len < stem_len + 4) continue;
    if (strncasecmp(e->d_name, stem, stem_len) != 0) continue;
    if (strcasecmp(e->d_name + len - 4, ".SDN") != 0) continue;
    if (!is_dos_name(e->d_name)) continue;
    long long size = admitted_size(dirfd(dir), dirpath, e->d_name);
    if (size < 0) continue;
    out += sprintf(out, "   %-15s%-7lld Bytes      %-11.2f%-11.2f%-11.2f\r\n",
                   e->d_name, size, size / 112.95 / 60, size / 227.87 / 60,
                   size / 945.17 / 60);
    ++rows;
  }
  closedir(dir);
  return rows;
}

static int highest_number(void) {
  DIR *dir = opendir(cfg.output);
  if (dir == NULL) fail(cfg.output);
  int highest = 0;
  struct dirent *e;
  while ((e = readdir(dir)) != NULL) {
    size_t len = strlen(e->d_name);
    if (len < 5 || strcasecmp(e->d_name + len - 4, ".MSG") != 0) continue;
    int number = atoi(e->d_name);
    if (number <= highest || !is_dos_name(e->d_name)) continue;
    if (admitted_size(dirfd(dir), cfg.output, e->d_name) >= 0) {
      highest = number;
    }
  }
  closedir(dir);
  return highest == 0 ? 1 : highest;
}

static size_t read_sda(const char *name, char *into, size_t room) {
  char path[512];
  snprintf(path, sizeof path, "%s/%s", cfg.inbound, name);
  int fd = open(path, O_RDONLY);
  if (fd < 0) fail(path);
  ssize_t got = read(fd, into, room);
  close(fd);
  return got < 0 ? 0 : (size_t)got;
}

static void write_all(int fd, const char *bytes, size_t size) {
  if (write(fd, bytes, size) != (ssize_t)size) fail("write");
}

/* A file without a name in the output directory, or with -n a new file
 * under its name right away. */
static int create_message_file(const char *path) {
  int flags = O_WRONLY | O_CREAT | O_EXCL;
  int fd = durable ? openat(output_fd, ".", O_TMPFILE | O_WRONLY, 0666)
                   : open(path, flags, 0644);
  if (fd < 0) fail(path);
  return fd;
}

/* Syncs the file's data and links it to its name. */
static void name_message_file(int fd, const char *path) {
  if (durable) {
    char self[32];
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (fsync(fd) != 0) fail(path);
    if (linkat(AT_FDCWD, self, AT_FDCWD, path, AT_SYMLINK_FOLLOW) != 0) {
      fail(path);
    }
  }
  close(fd);
}

static void append_log(const char *text) {
  char line[600];
  int n = snprintf(line, sizeof line, "* 06 Jul 14:05:09  %s\r\n", text);
  int fd = open(cfg.logfile, O_WRONLY | O_APPEND);
  if (fd < 0 && errno == ENOENT) {
    fd = open(cfg.logfile, O_WRONLY | O_APPEND | O_CREAT, 0644);
    log_created = 1;
  }
  if (fd < 0) fail(cfg.logfile);
  write_all(fd, line, (size_t)n);
  close(fd);
}

static void write_message(const char *release, size_t size) {
  char path[512], line[600];
  if (cfg.packet) {
    if (packet_fd < 0) {
      snprintf(packet_path, sizeof packet_path, "%s/%08lX.PKT", cfg.output,
               (unsigned long)time(NULL) & 0xFFFFFFFFul);
      packet_fd = create_message_file(packet_path);
      write_all(packet_fd, message, 58);
    }
    write_all(packet_fd, message, size);
    snprintf(line, sizeof line, "TOVAL - Packing %s", release);
  } else {
    snprintf(path, sizeof path, "%s/%d.MSG", cfg.output, highest_number() + 1);
    int fd = create_message_file(path);
    write_all(fd, message, size);
    name_message_file(fd, path);
    snprintf(line, sizeof line, "TOVAL - Creating %s  (%s)", path, release);
  }
  append_log(line);
  write_all(1, line, strlen(line));
}

static void announce(const char *release) {
  char stem[13];
  size_t len = strcspn(release, ".");
  if (len > 3) len -= 2;
  memcpy(stem, release, len);
  stem[len] = 0;
  char *at = message;
  memset(at, 0, 190);
  at += 190;
  at += sprintf(at, "AREA: SDNANN\r\n%s", "   Estimated Download Times\r\n");
  int rows = list_files(cfg.inbound, stem, at, 0);
  at += strlen(at);
  list_files(cfg.sdn, stem, at, rows);
  at += strlen(at);
  at += read_sda(release, at, 20000);
  at += sprintf(at, "\r\n--- TOVAL\r\n * Origin: (170/1) \r");
  *at++ = 0;
  write_message(release, (size_t)(at - message));
}

static int open_directory(const char *path) {
  int fd = open(path, O_RDONLY | O_DIRECTORY);
  if (fd < 0) fail(path);
  return fd;
}

static void lock_directories(void) {
  const char *slash = strrchr(cfg.logfile, '/');
  if (slash == NULL) {
    snprintf(log_dir, sizeof log_dir, ".");
  } else {
    snprintf(log_dir, sizeof log_dir, "%.*s",
             slash == cfg.logfile ? 1 : (int)(slash - cfg.logfile),
             cfg.logfile);
  }
  output_fd = open_directory(cfg.output);
  log_dir_fd = open_directory(log_dir);
  /* One directory by two descriptors would wait for its own lock. */
  struct stat a, b;
  if (fstat(output_fd, &a) != 0 || fstat(log_dir_fd, &b) != 0) fail(log_dir);
  if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
    close(log_dir_fd);
    log_dir_fd = output_fd;
  }
  if (flock(output_fd, LOCK_EX) != 0) fail(cfg.output);
  if (log_dir_fd != output_fd && flock(log_dir_fd, LOCK_EX) != 0) {
    fail(log_dir);
  }
}

/* The log, the output directory and, when the log is new, its directory. */
static void sync_written(void) {
  int fd = open(cfg.logfile, O_RDONLY);
  if (fd < 0 || fsync(fd) != 0) fail(cfg.logfile);
  close(fd);
  if (fsync(output_fd) != 0) fail(cfg.output);
  if (log_created && log_dir_fd != output_fd && fsync(log_dir_fd) != 0) {
    fail(log_dir);
  }
}

int main(int argc, char **argv) {
  int arg = 1;
  if (arg < argc && strcmp(argv[arg], "-n") == 0) {
    durable = 0;
    ++arg;
  }
  read_config(arg < argc ? argv[arg] : "TOVAL.CFG");
  if (durable) lock_directories();
  list_releases();
  for (int i = 0; i < name_count; ++i) announce(names[i]);
  if (packet_fd >= 0) {
    write_all(packet_fd, "\0\0\0\0\r\n", 6);
    name_message_file(packet_fd, packet_path);
  }
  if (durable && name_count > 0) sync_written();
  return 0;
}
