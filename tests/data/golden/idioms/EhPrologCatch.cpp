// Answers ThrowIfOdd(arg0), or 0 when that call throws anything.
int EhPrologCatch(int arg0)
{
_TRY_BEGIN
	arg0 = ThrowIfOdd(arg0);
_CATCH_ALL
	arg0 = 0;
_CATCH_END
	return arg0;
}
