#include "support/host.h"

const HostInterface* host = nullptr;

void SetHost(const HostInterface* hostInterface) { host = hostInterface; }
