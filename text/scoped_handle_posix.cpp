#include <unistd.h>

#include "text/scoped_handle.h"

namespace fenmarrow {

// Not retried on EINTR: Linux has released the descriptor by then, and a
// retry could close one another thread has just been given.
bool FdTraits::Free(int fd) { return close(fd) == 0; }

}  // namespace fenmarrow
