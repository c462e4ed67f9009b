// The compiler reaches a hidden symbol relative to the program counter, and any other through the
// global offset table. -fvisibility=hidden would not do: it leaves declarations alone.
#pragma GCC visibility push(hidden)
