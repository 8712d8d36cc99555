// Applies function to value, then to that result, and answers the second result.
int ApplyTwice(int (__cdecl *function)(int), int value)
{
	return function(function(value));
}
