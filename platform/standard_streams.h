// Standard input, output and error kept open. A descriptor that the process
// opens takes the lowest free number, so with one of 0, 1 and 2 closed when
// the process starts, the next file, pipe or socket it opened (the
// connection to the display, say) would stand in for that stream, and what
// is written to the stream (a diagnostic) would go into it.
#pragma once

namespace quintara {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed:
// reading it gives nothing, and what is written to it is lost. Where
// /dev/null cannot be opened the descriptor stays closed. Call first of all,
// before anything else opens a descriptor.
void keep_standard_streams_open();

} // namespace quintara
