// What the program asks of the system it runs on, as one object of each service: where its
// messages go, its files, and its disks. Each system makes its own (src/platform/*/); a test
// hands in twins that record, script or fail any call.
#pragma once

#include "drive/drive.h"
#include "files/file_service.h"
#include "main/stream.h"

namespace mivlo {

struct System {
  Stream& console;
  DiskServices& disk;
  Files& files;
};

}  // namespace mivlo
