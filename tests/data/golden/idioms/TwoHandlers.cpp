// Answers ThrowIfOdd(arg0), or a value set by its catch-all handlers when it throws.
int TwoHandlers(int arg0)
{
_TRY_BEGIN
	__$Var14 = ThrowIfOdd(arg0);
_CATCH_ALL
	__$Var14 = __$Var18 + 1;
_CATCH_ALL
	__$Var14 = -1;
_CATCH_END
	return __$Var14;
}
