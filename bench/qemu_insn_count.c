/* Counts the guest instructions that a qemu-user run executes, for the ARM
 * instruction budget (make bench-arm).
 *
 *   qemu-arm -plugin ./libvexa_insn_count.so,outfile=COUNT program ...
 *
 * At exit it writes "instructions N" to COUNT (to standard error without
 * outfile). Every translated block adds its instruction count
 * to one counter each time it runs. The guest must be single-threaded: the
 * counter is not shared safely between virtual processors.
 *
 * Debian ships no plugin header, so the few parts of qemu's public plugin API
 * used here (API version 1, qemu 7.x) are declared below. */
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define EXPORTED __attribute__((visibility("default")))

typedef uint64_t qemu_plugin_id_t;
typedef struct qemu_info_t qemu_info_t;
struct qemu_plugin_tb;

enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };

typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb* tb);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void* userdata);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_tb_exec_inline(struct qemu_plugin_tb* tb, enum qemu_plugin_op op, void* ptr,
                                              uint64_t imm);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb* tb);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void* userdata);

EXPORTED int qemu_plugin_version = 1;

static uint64_t instructionCount;
static char outputFileName[4096];

static void OnTranslate(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
  (void)id;
  qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &instructionCount,
                                           qemu_plugin_tb_n_insns(tb));
}

static void OnExit(qemu_plugin_id_t id, void* userdata) {
  (void)id;
  (void)userdata;
  char line[64];
  snprintf(line, sizeof line, "instructions %" PRIu64 "\n", instructionCount);
  if (!outputFileName[0]) {
    fputs(line, stderr);
    return;
  }
  FILE* file = fopen(outputFileName, "w");
  if (!file) {
    fprintf(stderr, "vexa_insn_count: cannot write %s\n", outputFileName);
    return;
  }
  const int failed = fputs(line, file) < 0;
  if (fclose(file) != 0 || failed) fprintf(stderr, "vexa_insn_count: cannot write %s\n", outputFileName);
}

EXPORTED int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info, int argc, char** argv) {
  (void)info;
  for (int i = 0; i < argc; ++i) {
    if (strncmp(argv[i], "outfile=", 8) == 0 && strlen(argv[i] + 8) < sizeof outputFileName) {
      strcpy(outputFileName, argv[i] + 8);
    } else {
      fprintf(stderr, "vexa_insn_count: unknown or too long argument '%s' (takes outfile=FILE)\n", argv[i]);
      return -1;
    }
  }
  qemu_plugin_register_vcpu_tb_trans_cb(id, OnTranslate);
  qemu_plugin_register_atexit_cb(id, OnExit, NULL);
  return 0;
}
