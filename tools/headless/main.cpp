// vexa-headless: the same machine as vexa, without a window or a sound device.
#include "headless_host.h"
#include "support/log.h"

int main(int argc, char** argv) {
  // Tests and scripts read the messages from the standard streams, exactly
  // as vexa prints them: the default sink. In-process users of HeadlessMain
  // (the fuzz targets, the tests) keep whatever sink they installed.
  SetLogSink(DefaultLogSink);
  return HeadlessMain(argc, argv);
}
