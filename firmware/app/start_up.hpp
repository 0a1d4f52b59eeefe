#pragma once

// The fixed start-up order, from the system clock to the second screen clear: everything main does
// before its endless loop.
void start_up();
