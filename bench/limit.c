/* The least I/O any correct run can do, as the second yardstick beside the
 * floor program.
 *
 *   limit [CONFIG]            (default TOVAL.CFG in the current directory)
 *
 * Every directory is read exactly once, with getdents64 into a buffer of
 * 64 KiB (2,000 names a call; larger ones measured no faster here), and
 * each name is looked at in that buffer: the inbound (the .SDA files and
 * the .SDN names that may belong to them), the SDN directory, matched
 * against the releases' stems as it is read, and the output directory (the
 * highest N.MSG, or in packet mode a name that would clash with the
 * packet's). Only names that match a release's pattern get their size and
 * attributes taken, and of the message numbers only the highest. Each file is written in one call: a
 * stored message, the whole packet, all of the run's log lines, the
 * console text. The output is made durable as the program makes it: every
 * message or packet is created without a name (O_TMPFILE) and synced
 * before it is linked to its name, the syncs batched: all of a batch's
 * messages are written, their writeback started together
 * (sync_file_range), then each is synced and only then are they linked.
 * At the end the log is synced, and of the directories those whose
 * entries the run changed: the output directory, and the log's only when
 * the run created the log. Both directories are locked (flock, once when
 * they are one) before anything is written; a run that finds no .SDA file
 * writes nothing and so takes no lock.
 *
 * Its messages pass the benchmark's checks of the program's output: the
 * header fields, the table of rows, the description, tear and origin
 * lines, one log line each, a packet a strict reader takes. The
 * description is copied as it is read, without the program's conversions
 * of the text, which the benchmark's clean files do not need. */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#define MAX_ROWS 10
#define DIR_CHUNK (1 << 16)
#define SDA_ROOM 65536
/* Messages written before their syncs, within the descriptors a process
 * may hold. */
#define BATCH 256

struct config {
  char sysop[80], inbound[256], sdn[256], output[256], logfile[256];
  char area[80], origin[80];
  int net, node, nextnet, nextnode, packet;
};

/* Names kept from a listing, copied out of the kernel's buffer. */
struct names {
  char (*at)[13];
  size_t count, room;
};

/* Bytes collected for one write call. */
struct buffer {
  char *bytes;
  size_t used, room;
};

static struct config cfg;
static struct buffer console, log_text, packet;
static struct tm run_time;

static void fail(const char *what) {
  perror(what);
  exit(1);
}

static void reserve(struct buffer *b, size_t more) {
  if (b->used + more <= b->room) return;
  size_t room = b->room ? b->room : 4096;
  while (room < b->used + more) room *= 2;
  b->bytes = realloc(b->bytes, room);
  if (b->bytes == NULL) fail("realloc");
  b->room = room;
}

static void put(struct buffer *b, const void *bytes, size_t size) {
  reserve(b, size);
  memcpy(b->bytes + b->used, bytes, size);
  b->used += size;
}

static void printf_to(struct buffer *b, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

static void printf_to(struct buffer *b, const char *format, ...) {
  va_list args;
  reserve(b, 1024);
  va_start(args, format);
  int n = vsnprintf(b->bytes + b->used, b->room - b->used, format, args);
  va_end(args);
  if (n < 0 || (size_t)n >= b->room - b->used) fail("vsnprintf");
  b->used += (size_t)n;
}

static void put_word(struct buffer *b, unsigned value) {
  unsigned char two[2] = {(unsigned char)(value & 0xFF),
                          (unsigned char)(value >> 8)};
  put(b, two, 2);
}

static void add_name(struct names *list, const char *name) {
  if (list->count == list->room) {
    list->room = list->room ? list->room * 2 : 64;
    list->at = realloc(list->at, list->room * sizeof *list->at);
    if (list->at == NULL) fail("realloc");
  }
  snprintf(list->at[list->count++], 13, "%s", name);
}

static void write_all(int fd, const char *bytes, size_t size, const char *what) {
  if (write(fd, bytes, size) != (ssize_t)size) fail(what);
}

/* ------------------------------------------------------------ reading */

static void take_text(const char *line, const char *key, char *into,
                      size_t room) {
  size_t n = strlen(key);
  if (strncasecmp(line, key, n) == 0 && line[n] == ' ') {
    snprintf(into, room, "%s", line + n + 1);
  }
}

static void take_number(const char *line, const char *key, int *into) {
  size_t n = strlen(key);
  if (strncasecmp(line, key, n) == 0 && line[n] == ' ') {
    *into = atoi(line + n + 1);
  }
}

/* The configuration is read in one call; its time is taken as the verified
 * mark is, since a run must know whether to check the values. */
static void read_config(const char *path) {
  char text[8192];
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(path);
  struct stat st;
  if (fstat(fd, &st) != 0) fail(path);
  ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got < 0) fail(path);
  text[got] = 0;
  for (char *line = strtok(text, "\r\n"); line; line = strtok(NULL, "\r\n")) {
    take_text(line, "SYSOP", cfg.sysop, sizeof cfg.sysop);
    take_text(line, "INBOUND", cfg.inbound, sizeof cfg.inbound);
    take_text(line, "SDN_DIR", cfg.sdn, sizeof cfg.sdn);
    take_text(line, "OUTPUT", cfg.output, sizeof cfg.output);
    take_text(line, "LOGFILE", cfg.logfile, sizeof cfg.logfile);
    take_text(line, "AREANAME", cfg.area, sizeof cfg.area);
    take_text(line, "ORIGIN", cfg.origin, sizeof cfg.origin);
    take_number(line, "NET", &cfg.net);
    take_number(line, "NODE", &cfg.node);
    take_number(line, "NEXTNET", &cfg.nextnet);
    take_number(line, "NEXTNODE", &cfg.nextnode);
    if (strcasecmp(line, "PACKET") == 0) cfg.packet = 1;
  }
}

/* Calls `take` for every entry of the directory, read in large calls and
 * looked at in the kernel's buffer: no name is copied unless kept. */
static void scan_directory(int fd, const char *path,
                           void (*take)(struct dirent64 *, void *),
                           void *context) {
  static char chunk[DIR_CHUNK];
  for (;;) {
    ssize_t got = getdents64(fd, chunk, sizeof chunk);
    if (got < 0) fail(path);
    if (got == 0) return;
    for (ssize_t at = 0; at < got;) {
      struct dirent64 *e = (struct dirent64 *)(chunk + at);
      take(e, context);
      at += e->d_reclen;
    }
  }
}

/* An 8.3 name: 1-8 characters, optionally "." and 1-3 more. */
static int is_dos_name(const char *name, size_t len) {
  const char *dot = memchr(name, '.', len);
  if (dot == NULL) return len >= 1 && len <= 8;
  size_t stem = (size_t)(dot - name), ext = len - stem - 1;
  return stem >= 1 && stem <= 8 && ext >= 1 && ext <= 3 &&
         memchr(dot + 1, '.', ext) == NULL && memchr(name, ' ', len) == NULL;
}

/* Whether `name` ends in the four characters `ext` (".SDA"), without regard
 * to case; the cheapest test comes first, as it turns most names away. */
static int has_extension(const char *name, size_t len, const char *ext) {
  if (len < 5 || name[len - 4] != '.') return 0;
  for (int i = 1; i < 4; ++i) {
    if ((name[len - 4 + i] & ~0x20) != ext[i]) return 0;
  }
  return 1;
}

/* DOS attributes kept in user.DOSATTRIB: hidden or system files are not
 * found by a search. */
static int is_hidden_path(const char *dir, const char *name) {
  char path[600], value[64];
  snprintf(path, sizeof path, "%s/%s", dir, name);
  ssize_t got = getxattr(path, "user.DOSATTRIB", value, sizeof value - 1);
  if (got <= 0) return 0;
  value[got] = 0;
  return (strtol(value, NULL, 16) & 0x06) != 0;
}

/* Size of a found file, or -1 when a search would not find it. */
static long long admitted_size(int dirfd, const char *dir, const char *name) {
  struct stat st;
  if (fstatat(dirfd, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) return -1;
  if (is_hidden_path(dir, name)) return -1;
  return st.st_size;
}

/* Whether a name of the listing may be a regular file, from the entry's
 * type; a link or an unknown type is settled by fstatat later. */
static int may_be_regular(const struct dirent64 *e) {
  return e->d_type == DT_REG || e->d_type == DT_UNKNOWN || e->d_type == DT_LNK;
}

/* ------------------------------------------------------------ the scans */

/* The inbound's .SDA names and its .SDN names: which releases the .SDN
 * files belong to is known only once the whole inbound is read. */
struct inbound_scan {
  struct names releases, candidates;
};

static void take_inbound(struct dirent64 *e, void *context) {
  struct inbound_scan *scan = context;
  size_t len = strlen(e->d_name);
  if (!may_be_regular(e)) return;
  if (has_extension(e->d_name, len, ".SDA")) {
    if (is_dos_name(e->d_name, len)) add_name(&scan->releases, e->d_name);
  } else if (has_extension(e->d_name, len, ".SDN")) {
    if (is_dos_name(e->d_name, len)) add_name(&scan->candidates, e->d_name);
  }
}

/* The release stems, found by a hash of their first characters, so that a
 * name is looked up once for each length of stem rather than compared
 * with every release. */
struct stems {
  char (*stem)[13];
  size_t count;
  int *slots;  /* release index + 1, or 0 */
  size_t mask;
  unsigned lengths;  /* bit n: some stem has n characters */
};

static unsigned hash_upper(const char *text, size_t len) {
  unsigned h = 2166136261u;
  for (size_t i = 0; i < len; ++i) {
    h = (h ^ (unsigned char)(text[i] & ~0x20)) * 16777619u;
  }
  return h;
}

static void release_stem(const char *release, char *stem) {
  size_t len = strcspn(release, ".");
  if (len > 3) len -= 2;
  memcpy(stem, release, len);
  stem[len] = 0;
}

static void build_stems(struct stems *s, const struct names *releases) {
  s->count = releases->count;
  s->stem = calloc(s->count, sizeof *s->stem);
  size_t size = 16;
  while (size < 2 * s->count) size *= 2;
  s->slots = calloc(size, sizeof(int));
  if (s->stem == NULL || s->slots == NULL) fail("calloc");
  s->mask = size - 1;
  s->lengths = 0;
  for (size_t i = 0; i < s->count; ++i) {
    release_stem(releases->at[i], s->stem[i]);
    size_t len = strlen(s->stem[i]);
    s->lengths |= 1u << len;
    size_t slot = hash_upper(s->stem[i], len) & s->mask;
    while (s->slots[slot] != 0) slot = (slot + 1) & s->mask;
    s->slots[slot] = (int)i + 1;
  }
}

/* One row's file, chained to the next file of its release in the order
 * the directory gave them. */
struct match {
  int next;  /* index of the next match of the release, or -1 */
  char name[13];
};

struct matches {
  struct match *at;
  size_t count, room;
  int *first, *last;  /* per release, or -1 */
};

static void init_matches(struct matches *m, size_t releases) {
  memset(m, 0, sizeof *m);
  m->first = malloc(releases * sizeof(int));
  m->last = malloc(releases * sizeof(int));
  if (m->first == NULL || m->last == NULL) fail("malloc");
  memset(m->first, 0xFF, releases * sizeof(int));
}

static void add_match(struct matches *m, int release, const char *name) {
  if (m->count == m->room) {
    m->room = m->room ? m->room * 2 : 64;
    m->at = realloc(m->at, m->room * sizeof *m->at);
    if (m->at == NULL) fail("realloc");
  }
  int index = (int)m->count++;
  m->at[index].next = -1;
  snprintf(m->at[index].name, 13, "%s", name);
  if (m->first[release] < 0) {
    m->first[release] = index;
  } else {
    m->at[m->last[release]].next = index;
  }
  m->last[release] = index;
}

/* Records `name` for every release whose stem begins it. */
static void match_name(const struct stems *s, const char *name, size_t len,
                       struct matches *into) {
  for (unsigned n = 1; n + 4 <= len; ++n) {
    if ((s->lengths & (1u << n)) == 0) continue;
    size_t slot = hash_upper(name, n) & s->mask;
    for (; s->slots[slot] != 0; slot = (slot + 1) & s->mask) {
      int release = s->slots[slot] - 1;
      const char *stem = s->stem[release];
      if (strlen(stem) == n && strncasecmp(stem, name, n) == 0) {
        add_match(into, release, name);
      }
    }
  }
}

struct sdn_scan {
  const struct stems *stems;
  struct matches *matches;
};

static void take_sdn(struct dirent64 *e, void *context) {
  struct sdn_scan *scan = context;
  size_t len = strlen(e->d_name);
  if (!may_be_regular(e) || !has_extension(e->d_name, len, ".SDN")) return;
  if (is_dos_name(e->d_name, len)) {
    match_name(scan->stems, e->d_name, len, scan->matches);
  }
}

/* The highest message numbers below `below`, with their names, as the
 * output directory is read; the top one passes nearly always. */
#define TOP 8

struct output_scan {
  long below;
  long number[TOP];
  char name[TOP][13];
  int count;
  const char *clash;  /* the packet's name, in packet mode */
  int clashes;
};

static long message_number(const char *name, size_t len) {
  if (len < 5 || len > 12 || !has_extension(name, len, ".MSG")) return -1;
  long number = 0;
  for (size_t i = 0; i < len - 4; ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

static void keep_top(struct output_scan *scan, long number, const char *name) {
  int at;
  if (scan->count < TOP) {
    at = scan->count++;
  } else if (number > scan->number[TOP - 1]) {
    at = TOP - 1;  /* the lowest one kept gives way */
  } else {
    return;
  }
  while (at > 0 && scan->number[at - 1] < number) {
    scan->number[at] = scan->number[at - 1];
    memcpy(scan->name[at], scan->name[at - 1], 13);
    --at;
  }
  scan->number[at] = number;
  snprintf(scan->name[at], 13, "%s", name);
}

static void take_output(struct dirent64 *e, void *context) {
  struct output_scan *scan = context;
  size_t len = strlen(e->d_name);
  if (scan->clash != NULL) {
    if (strcasecmp(e->d_name, scan->clash) == 0) scan->clashes = 1;
    return;
  }
  long number = message_number(e->d_name, len);
  if (number > 0 && number < scan->below && may_be_regular(e)) {
    keep_top(scan, number, e->d_name);
  }
}

/* The highest number whose message a search finds: the top names are
 * looked at one after another; only when all of them fail is the
 * directory read again, for the next ones. */
static long highest_number(int dirfd) {
  long below = 1L << 40;
  for (;;) {
    struct output_scan scan = {.below = below};
    scan_directory(dirfd, cfg.output, take_output, &scan);
    if (scan.count == 0) return 1;
    for (int i = 0; i < scan.count; ++i) {
      struct stat st;
      if (fstatat(dirfd, scan.name[i], &st, 0) != 0 || !S_ISREG(st.st_mode)) {
        continue;
      }
      if (!is_hidden_path(cfg.output, scan.name[i])) return scan.number[i];
    }
    below = scan.number[scan.count - 1];
    if (lseek(dirfd, 0, SEEK_SET) != 0) fail(cfg.output);
  }
}

/* ------------------------------------------------------------ messages */

/* A directory searched for release files, with the names that matched. */
struct directory {
  const char *path;
  int fd;
  struct matches matches;
};

static int add_rows(struct buffer *text, struct directory *dir, int release,
                    int rows) {
  for (int i = dir->matches.first[release]; i >= 0 && rows < MAX_ROWS;
       i = dir->matches.at[i].next) {
    const char *name = dir->matches.at[i].name;
    long long size = admitted_size(dir->fd, dir->path, name);
    if (size < 0) continue;
    printf_to(text, "   %-15s%-7lld Bytes      %-11.2f%-11.2f%-11.2f\r\n",
              name, size, size / 112.95 / 60, size / 227.87 / 60,
              size / 945.17 / 60);
    ++rows;
  }
  return rows;
}

static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr",
                                      "May", "Jun", "Jul", "Aug",
                                      "Sep", "Oct", "Nov", "Dec"};

static void date_field(char field[20]) {
  memset(field, 0, 20);
  snprintf(field, 20, "%02d %s %02d  %02d:%02d:%02d", run_time.tm_mday,
           kMonths[run_time.tm_mon], run_time.tm_year % 100, run_time.tm_hour,
           run_time.tm_min, run_time.tm_sec);
}

/* The description in one read; a short read of a regular file is its end. */
static int read_sda(int inbound_fd, const char *name, struct buffer *into) {
  int fd = openat(inbound_fd, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  for (;;) {
    reserve(into, SDA_ROOM);
    ssize_t got = read(fd, into->bytes + into->used, SDA_ROOM);
    if (got < 0) fail(name);
    into->used += (size_t)got;
    if (got < SDA_ROOM) break;
  }
  close(fd);
  return 0;
}

/* The text of one announcement, from the area line to its final NUL. Gives
 * the subject (the description's first line) in `subject`. */
static int announcement(struct directory *inbound, struct directory *sdn,
                        const char *release, int index, struct buffer *text,
                        char subject[72]) {
  struct buffer sda = {0};
  if (read_sda(inbound->fd, release, &sda) != 0) return -1;
  size_t first = 0;
  while (first < sda.used && first < 71 && sda.bytes[first] != '\r' &&
         sda.bytes[first] != '\n') {
    ++first;
  }
  memset(subject, 0, 72);
  memcpy(subject, sda.bytes, first);
  text->used = 0;
  printf_to(text,
            "AREA: %s\r\n%36sEstimated Download Times at:\r\n"
            "   File Name      File Size        1200 Baud  2400 Baud  "
            "9600 Baud\r\n"
            "   -------------  ---------------  ---------  ---------  "
            "---------\r\n",
            cfg.area, "");
  add_rows(text, sdn, index, add_rows(text, inbound, index, 0));
  printf_to(text, "   %.63s\r\n\r\n",
            "---------------------------------------------------------------");
  put(text, sda.bytes, sda.used);
  free(sda.bytes);
  printf_to(text, "\r\n--- TOVAL v1.11\r\n * Origin: %s (%d/%d) \r", cfg.origin,
            cfg.net, cfg.node);
  put(text, "", 1);
  return 0;
}

static void put_field(struct buffer *b, const char *text, size_t width) {
  reserve(b, width);
  memset(b->bytes + b->used, 0, width);
  memcpy(b->bytes + b->used, text, strnlen(text, width - 1));
  b->used += width;
}

static void stored_header(struct buffer *b, const char subject[72]) {
  char date[20];
  date_field(date);
  put_field(b, cfg.sysop, 36);
  put_field(b, "All", 36);
  put_field(b, subject, 72);
  put(b, date, 20);
  unsigned words[] = {0, (unsigned)cfg.node, (unsigned)cfg.nextnode, 0,
                      (unsigned)cfg.nextnet, (unsigned)cfg.net};
  for (size_t i = 0; i < sizeof words / sizeof words[0]; ++i) {
    put_word(b, words[i]);
  }
  static const char zeros[14];
  put(b, zeros, sizeof zeros);  /* fill, reply, attribute, next reply */
}

static void packed_header(struct buffer *b, const char subject[72]) {
  unsigned words[] = {2, (unsigned)cfg.nextnode, (unsigned)cfg.node,
                      (unsigned)cfg.nextnet, (unsigned)cfg.net, 0, 0};
  for (size_t i = 0; i < sizeof words / sizeof words[0]; ++i) {
    put_word(b, words[i]);
  }
  char date[20];
  date_field(date);
  put(b, date, 20);
  put(b, "All", 4);
  put(b, cfg.sysop, strlen(cfg.sysop) + 1);
  put(b, subject, strnlen(subject, 71) + 1);
}

static void packet_header(struct buffer *b) {
  unsigned words[] = {(unsigned)cfg.nextnode,     (unsigned)cfg.node,
                      (unsigned)run_time.tm_year + 1900,
                      (unsigned)run_time.tm_mon,  (unsigned)run_time.tm_mday,
                      (unsigned)run_time.tm_hour, (unsigned)run_time.tm_min,
                      (unsigned)run_time.tm_sec,  2400,
                      2,                          (unsigned)cfg.nextnet,
                      (unsigned)cfg.net};
  for (size_t i = 0; i < sizeof words / sizeof words[0]; ++i) {
    put_word(b, words[i]);
  }
  static const char rest[34];
  put(b, rest, sizeof rest);
}

static void log_line(const char *format, const char *a, const char *b) {
  char text[700];
  snprintf(text, sizeof text, format, a, b);
  printf_to(&log_text, "* %02d %s %02d:%02d:%02d  TOVAL - %s\r\n",
            run_time.tm_mday, kMonths[run_time.tm_mon], run_time.tm_hour,
            run_time.tm_min, run_time.tm_sec, text);
}

/* Creates a file without a name in the output directory and writes it in
 * one call; its writeback is started at once, so that the syncs of a
 * batch wait for all their data together. */
static int write_unnamed(int dirfd, const struct buffer *b) {
  int fd = openat(dirfd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) fail("O_TMPFILE");
  write_all(fd, b->bytes, b->used, "a message");
  if (sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) != 0) {
    fail("sync_file_range");
  }
  return fd;
}

/* Links a synced file without a name to `name`. Gives 0, or -1 when the
 * name is taken. */
static int link_unnamed(int fd, int dirfd, const char *name) {
  char self[32];
  snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  if (linkat(AT_FDCWD, self, dirfd, name, AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != EEXIST) fail(name);
  return -1;
}

/* ------------------------------------------------------------ the run */

static int open_directory(const char *path) {
  int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) fail(path);
  return fd;
}

static void log_directory(char *into, size_t room) {
  const char *slash = strrchr(cfg.logfile, '/');
  if (slash == NULL) {
    snprintf(into, room, ".");
  } else if (slash == cfg.logfile) {
    snprintf(into, room, "/");
  } else {
    snprintf(into, room, "%.*s", (int)(slash - cfg.logfile), cfg.logfile);
  }
}

static void lock(int fd, const char *path) {
  if (flock(fd, LOCK_EX) != 0) fail(path);
}

/* The messages of a batch, written and not yet named. */
struct batch {
  int fd[BATCH];
  const char *release[BATCH];
  int count;
};

/* Syncs the batch's messages, then names them: the next free numbers, a
 * number another program took meanwhile passed over. */
static void publish(struct batch *batch, int out_fd, long *number) {
  for (int i = 0; i < batch->count; ++i) {
    if (fsync(batch->fd[i]) != 0) fail("fsync of a message");
  }
  for (int i = 0; i < batch->count; ++i) {
    char name[32];
    do {
      snprintf(name, sizeof name, "%ld.MSG", ++*number);
    } while (link_unnamed(batch->fd[i], out_fd, name) != 0);
    close(batch->fd[i]);
    char shown[300];
    snprintf(shown, sizeof shown, "%s\\%s", cfg.output, name);
    log_line("Creating %s  (%s)", shown, batch->release[i]);
    printf_to(&console, "      Creating EchoMsg for: %-12s  (%s)\r\n",
              batch->release[i], shown);
  }
  batch->count = 0;
}

static void announce_stored(struct directory *inbound, struct directory *sdn,
                            int out_fd, const struct names *releases) {
  long number = highest_number(out_fd);
  struct buffer text = {0}, file = {0};
  static struct batch batch;
  for (size_t i = 0; i < releases->count; ++i) {
    char subject[72];
    const char *release = releases->at[i];
    if (announcement(inbound, sdn, release, (int)i, &text, subject) != 0) {
      continue;
    }
    file.used = 0;
    stored_header(&file, subject);
    put(&file, text.bytes, text.used);
    batch.release[batch.count] = release;
    batch.fd[batch.count++] = write_unnamed(out_fd, &file);
    if (batch.count == BATCH) publish(&batch, out_fd, &number);
  }
  publish(&batch, out_fd, &number);
}

static void announce_packed(struct directory *inbound, struct directory *sdn,
                            int out_fd, const struct names *releases) {
  char name[16];
  snprintf(name, sizeof name, "%02d%02d%02d%02d.PKT", run_time.tm_mday,
           run_time.tm_hour, run_time.tm_min, run_time.tm_sec);
  struct output_scan scan = {.clash = name};
  scan_directory(out_fd, cfg.output, take_output, &scan);
  if (scan.clashes) {
    fprintf(stderr, "limit: %s is taken\n", name);
    exit(1);
  }
  char shown[300];
  snprintf(shown, sizeof shown, "%s\\%s", cfg.output, name);
  log_line("Creating %s%s", shown, "");
  printf_to(&console, "      Creating Packet: %s\r\n", shown);
  packet_header(&packet);
  struct buffer text = {0};
  for (size_t i = 0; i < releases->count; ++i) {
    char subject[72];
    const char *release = releases->at[i];
    if (announcement(inbound, sdn, release, (int)i, &text, subject) != 0) {
      continue;
    }
    packed_header(&packet, subject);
    put(&packet, text.bytes, text.used);
    snprintf(shown, sizeof shown, "%s\\%s", cfg.inbound, release);
    log_line("Adding %s%s", shown, "");
    printf_to(&console, "               Adding: %s\r\n", shown);
  }
  put(&packet, "\0\0\0\0\r\n", 6);
  int fd = write_unnamed(out_fd, &packet);
  if (fsync(fd) != 0) fail(name);
  if (link_unnamed(fd, out_fd, name) != 0) {
    fprintf(stderr, "limit: %s is taken\n", name);
    exit(1);
  }
  close(fd);
}

/* The log in one append (a new log when there is none), then the syncs
 * that make the run durable: the log's data, the output directory's new
 * names, and the log's directory only when the log is new in it. */
static void finish(int out_fd, int log_dir_fd) {
  int created = 0;
  int fd = open(cfg.logfile, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = open(cfg.logfile, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    created = 1;
  }
  if (fd < 0) fail(cfg.logfile);
  write_all(fd, log_text.bytes, log_text.used, cfg.logfile);
  if (fsync(fd) != 0) fail(cfg.logfile);
  close(fd);
  if (fsync(out_fd) != 0) fail(cfg.output);
  if (created && log_dir_fd != out_fd && fsync(log_dir_fd) != 0) {
    fail("fsync of the log's directory");
  }
}

/* The log's directory, or the output directory itself when they are one:
 * a second descriptor of it could not take the lock the first holds. */
static int open_log_directory(const char *path, int out_fd) {
  int fd = open_directory(path);
  struct stat a, b;
  if (fstat(fd, &a) != 0 || fstat(out_fd, &b) != 0) fail(path);
  if (a.st_dev != b.st_dev || a.st_ino != b.st_ino) return fd;
  close(fd);
  return out_fd;
}

static int by_name(const void *a, const void *b) {
  return strcasecmp(a, b);
}

/* The releases a search finds: the hidden and system ones are left out. */
static void drop_hidden(struct names *releases) {
  size_t kept = 0;
  for (size_t i = 0; i < releases->count; ++i) {
    if (is_hidden_path(cfg.inbound, releases->at[i])) continue;
    memmove(releases->at[kept++], releases->at[i], 13);
  }
  releases->count = kept;
}

/* Which release each .SDN name of the inbound and the SDN directory
 * belongs to; the SDN directory is read with the stems known already. */
static void match_files(struct directory *inbound, struct directory *sdn,
                        const struct names *candidates,
                        const struct names *releases) {
  static struct stems stems;
  build_stems(&stems, releases);
  init_matches(&inbound->matches, releases->count);
  for (size_t i = 0; i < candidates->count; ++i) {
    const char *name = candidates->at[i];
    match_name(&stems, name, strlen(name), &inbound->matches);
  }
  init_matches(&sdn->matches, releases->count);
  struct sdn_scan scan = {&stems, &sdn->matches};
  scan_directory(sdn->fd, sdn->path, take_sdn, &scan);
}

int main(int argc, char **argv) {
  read_config(argc > 1 ? argv[1] : "TOVAL.CFG");
  printf_to(&console, "Checking for .SDA files in: %s\\\r\n", cfg.inbound);
  struct directory inbound = {.path = cfg.inbound};
  inbound.fd = open_directory(cfg.inbound);
  struct inbound_scan scan = {{0}, {0}};
  scan_directory(inbound.fd, cfg.inbound, take_inbound, &scan);
  drop_hidden(&scan.releases);
  if (scan.releases.count > 0) {
    qsort(scan.releases.at, scan.releases.count, 13, by_name);
    char log_dir[256];
    log_directory(log_dir, sizeof log_dir);
    int out_fd = open_directory(cfg.output);
    int log_dir_fd = open_log_directory(log_dir, out_fd);
    lock(out_fd, cfg.output);
    if (log_dir_fd != out_fd) lock(log_dir_fd, log_dir);
    time_t now = time(NULL);
    localtime_r(&now, &run_time);
    struct directory sdn = {.path = cfg.sdn, .fd = open_directory(cfg.sdn)};
    match_files(&inbound, &sdn, &scan.candidates, &scan.releases);
    if (cfg.packet) {
      announce_packed(&inbound, &sdn, out_fd, &scan.releases);
    } else {
      announce_stored(&inbound, &sdn, out_fd, &scan.releases);
    }
    finish(out_fd, log_dir_fd);
  }
  write_all(1, console.bytes, console.used, "standard output");
  return 0;
}
