/*
 * Takes a fixture through the reader, the conversion and the writer in memory, and aborts the
 * whole test program when any step fails, since only readable fixtures are expected.
 */
#include "support/conversion.h"

#include <cstdlib>

#include "files/reader.h"
#include "files/writer.h"
#include "records/convert.h"
#include "support/buffer_sink.h"

namespace mivlo::test {

std::unique_ptr<RecordSet> converted_set(const V1Fixture& fixture) {
  auto rs = std::make_unique<RecordSet>();
  reset_record_set(*rs);
  const Bytes file = fixture.bytes();
  MemorySource source(file.data(), file.size());
  if (read_v1_records(source, *rs) != Failure::none) std::abort();  // a broken fixture
  convert_to_v2(*rs);
  return rs;
}

Bytes v2_bytes(RecordSet& rs) {
  // The sink is bounded at the largest version-2 file, so a refused record points at the writer's
  // result rather than at a full buffer.
  BufferSink sink(kV2MaxSize);
  Failure last_written;
  if (write_v2_records(sink, rs, last_written) != Failure::none) std::abort();
  return sink.bytes;
}

}  // namespace mivlo::test
