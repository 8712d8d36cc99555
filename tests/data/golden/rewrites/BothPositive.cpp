// Stores a + b in gBoth when both are positive, and always counts one more check.
void BothPositive(int a, int b)
{
	if((a > 0) && (b > 0))
		gBoth = a + b;
	gChecks += 1;
}
