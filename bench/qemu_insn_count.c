/* Counts the guest instructions that a qemu-user run executes, for the ARM
 * instruction budget (make bench-arm).
 *
 *   qemu-arm -plugin ./libvexa_insn_count.so,outfile=COUNT[,parts=FILE][,frame=ADDR,shown=ADDR] program ...
 *
 * At exit it writes "instructions N" to COUNT (to standard error without
 * outfile). Every translated block adds its instruction count
 * to one counter each time it runs. The guest must be single-threaded: the
 * counters are not shared safely between virtual processors.
 *
 * parts=FILE names address ranges, one a line: "START SIZE NAME" (hex
 * address and size in bytes, NAME without blanks; at most 256 names). A block counts towards the part its first
 * instruction lies in
 * ("other" outside every range), and COUNT gets a "part NAME N" line each.
 *
 * frame=ADDR and shown=ADDR split the count between the frames that are
 * drawn and those that are skipped: ADDR of frame is the code run at every
 * frame start, ADDR of shown the code run when the frame starting is the
 * first one after a shown picture, which the machine skips. COUNT then gets
 * "frames drawn N skipped N", "drawn N", "skipped N" and, with parts,
 * "drawn-part NAME N" and "skipped-part NAME N": the instructions of whole
 * frames only, from the first frame start to the last.
 *
 * Debian ships no plugin header, so the few parts of qemu's public plugin API
 * used here (API version 1, qemu 7.x) are declared below. */
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORTED __attribute__((visibility("default")))

typedef uint64_t qemu_plugin_id_t;
typedef struct qemu_info_t qemu_info_t;
struct qemu_plugin_tb;

enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };
enum qemu_plugin_cb_flags { QEMU_PLUGIN_CB_NO_REGS };

typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb* tb);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void* userdata);
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int vcpu_index, void* userdata);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_tb_exec_inline(struct qemu_plugin_tb* tb, enum qemu_plugin_op op, void* ptr,
                                              uint64_t imm);
void qemu_plugin_register_vcpu_tb_exec_cb(struct qemu_plugin_tb* tb, qemu_plugin_vcpu_udata_cb_t cb,
                                          enum qemu_plugin_cb_flags flags, void* userdata);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb* tb);
uint64_t qemu_plugin_tb_vaddr(const struct qemu_plugin_tb* tb);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void* userdata);

EXPORTED int qemu_plugin_version = 1;

enum { MaxParts = 257, MaxRanges = 65536 };

struct Range {
  uint64_t start, end;
  int part;
};

static char outputFileName[4096];
static char partNames[MaxParts][64] = {"other"};
static int partCount = 1;
static struct Range* ranges;
static size_t rangeCount;
static uint64_t partCounts[MaxParts];

static uint64_t frameAddress, shownAddress;
static int frameStarted, frameSkipped;
static uint64_t frameMark[MaxParts];      /* part counts at the frame's start */
static uint64_t frameTotals[2][MaxParts]; /* [skipped][part] */
static uint64_t frameNumbers[2];

static int PartOf(uint64_t address) {
  size_t low = 0, high = rangeCount;
  while (low < high) {
    const size_t mid = (low + high) / 2;
    if (ranges[mid].end <= address) {
      low = mid + 1;
    } else if (ranges[mid].start > address) {
      high = mid;
    } else {
      return ranges[mid].part;
    }
  }
  return 0;
}

static int CompareRanges(const void* a, const void* b) {
  const struct Range* x = a;
  const struct Range* y = b;
  return x->start < y->start ? -1 : x->start > y->start;
}

static int ReadParts(const char* fileName) {
  FILE* file = fopen(fileName, "r");
  if (!file) {
    fprintf(stderr, "vexa_insn_count: cannot read %s\n", fileName);
    return 0;
  }
  ranges = calloc(MaxRanges, sizeof *ranges);
  if (!ranges) {
    fclose(file);
    return 0;
  }
  char name[64];
  uint64_t start, size;
  while (rangeCount < MaxRanges && fscanf(file, "%" SCNx64 " %" SCNx64 " %63s", &start, &size, name) == 3) {
    int part = 0;
    while (part < partCount && strcmp(partNames[part], name) != 0) ++part;
    if (part == partCount) {
      if (partCount == MaxParts) {
        fprintf(stderr, "vexa_insn_count: more than %d parts in %s\n", MaxParts - 1, fileName);
        fclose(file);
        return 0;
      }
      strcpy(partNames[partCount++], name);
    }
    ranges[rangeCount++] = (struct Range){start, start + size, part};
  }
  fclose(file);
  qsort(ranges, rangeCount, sizeof *ranges, CompareRanges);
  return 1;
}

static void OnFrameStart(unsigned int vcpu, void* userdata) {
  (void)vcpu;
  (void)userdata;
  if (frameStarted) {
    for (int p = 0; p < partCount; ++p) frameTotals[frameSkipped][p] += partCounts[p] - frameMark[p];
    frameNumbers[frameSkipped]++;
  }
  frameStarted = 1;
  frameSkipped = 0;
  memcpy(frameMark, partCounts, sizeof frameMark);
}

static void OnShown(unsigned int vcpu, void* userdata) {
  (void)vcpu;
  (void)userdata;
  frameSkipped = 1;
}

static void OnTranslate(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
  (void)id;
  const uint64_t address = qemu_plugin_tb_vaddr(tb);
  if (frameAddress && address == frameAddress)
    qemu_plugin_register_vcpu_tb_exec_cb(tb, OnFrameStart, QEMU_PLUGIN_CB_NO_REGS, NULL);
  if (shownAddress && address == shownAddress)
    qemu_plugin_register_vcpu_tb_exec_cb(tb, OnShown, QEMU_PLUGIN_CB_NO_REGS, NULL);
  qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &partCounts[PartOf(address)],
                                           qemu_plugin_tb_n_insns(tb));
}

static void OnExit(qemu_plugin_id_t id, void* userdata) {
  (void)id;
  (void)userdata;
  FILE* file = outputFileName[0] ? fopen(outputFileName, "w") : stderr;
  if (!file) {
    fprintf(stderr, "vexa_insn_count: cannot write %s\n", outputFileName);
    return;
  }
  uint64_t total = 0;
  for (int p = 0; p < partCount; ++p) total += partCounts[p];
  int failed = fprintf(file, "instructions %" PRIu64 "\n", total) < 0;
  if (rangeCount)
    for (int p = 0; p < partCount; ++p)
      failed |= fprintf(file, "part %s %" PRIu64 "\n", partNames[p], partCounts[p]) < 0;
  if (frameAddress) {
    uint64_t sums[2] = {0, 0};
    for (int s = 0; s < 2; ++s)
      for (int p = 0; p < partCount; ++p) sums[s] += frameTotals[s][p];
    failed |= fprintf(file, "frames drawn %" PRIu64 " skipped %" PRIu64 "\n", frameNumbers[0], frameNumbers[1]) < 0;
    failed |= fprintf(file, "drawn %" PRIu64 "\nskipped %" PRIu64 "\n", sums[0], sums[1]) < 0;
    if (rangeCount)
      for (int s = 0; s < 2; ++s)
        for (int p = 0; p < partCount; ++p)
          failed |=
              fprintf(file, "%s-part %s %" PRIu64 "\n", s ? "skipped" : "drawn", partNames[p], frameTotals[s][p]) < 0;
  }
  if (file == stderr) return;
  if (fclose(file) != 0 || failed) fprintf(stderr, "vexa_insn_count: cannot write %s\n", outputFileName);
}

static int ParseAddress(const char* text, uint64_t* address) {
  char* end;
  *address = strtoull(text, &end, 16);
  return *text && !*end && *address;
}

EXPORTED int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info, int argc, char** argv) {
  (void)info;
  for (int i = 0; i < argc; ++i) {
    const char* a = argv[i];
    if (strncmp(a, "outfile=", 8) == 0 && strlen(a + 8) < sizeof outputFileName) {
      strcpy(outputFileName, a + 8);
    } else if (strncmp(a, "parts=", 6) == 0) {
      if (!ReadParts(a + 6)) return -1;
    } else if (strncmp(a, "frame=", 6) == 0 && ParseAddress(a + 6, &frameAddress)) {
    } else if (strncmp(a, "shown=", 6) == 0 && ParseAddress(a + 6, &shownAddress)) {
    } else {
      fprintf(stderr,
              "vexa_insn_count: unknown or bad argument '%s' (takes outfile=FILE, parts=FILE, frame=ADDR, "
              "shown=ADDR)\n",
              a);
      return -1;
    }
  }
  qemu_plugin_register_vcpu_tb_trans_cb(id, OnTranslate);
  qemu_plugin_register_atexit_cb(id, OnExit, NULL);
  return 0;
}
