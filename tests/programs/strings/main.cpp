// The C++ side of the strings program: the function the hand-written code
// calls, and main, which calls every hand-written string loop.
#include "strings.h"
#include "../runtime/crt.h"

static char gText[64] = "string";
static char gRecord[103];
static int gQuad[4] = {1, 2, 3, 4};
static int gCopy[4];

void ShowLength(unsigned int length)
{
    printf("length %u\n", length);
}

int main()
{
    unsigned int length = TextLength(gText);
    unsigned int size = TextSize(gText);
    ReportLength(gText);
    AppendText(gText, " loops");
    CopyBlock(gCopy, gQuad, sizeof gQuad);
    CopyQuad(gCopy, gQuad);
    ClearRecord(gRecord);
    ZeroBlock(gCopy, 10);
    int order = CompareBlocks(gQuad, gCopy, sizeof gQuad);
    unsigned int cells = TextCells(gText);
    bool same = SameBlocks(gQuad, gCopy, sizeof gQuad);
    printf("%u %u %d %u %d %s\n", length, size, order, cells, same, gText);
    return 0;
}
