// Structuring: the fixed sequence of passes that turns the flat node list of
// a function into a tree of control structures, with a dump of the tree
// after every pass that changed it.
#pragma once

class vFunction;

// 0 on success, also when it asked node creation to run again (with
// `restartAt` set); 1 on failure (a block that cannot be placed or packed).
int Structure(vFunction& function);
