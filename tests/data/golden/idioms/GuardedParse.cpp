// Answers ParseChecked(arg0), or -1 when that call throws anything.
int GuardedParse(const char* arg0)
{
_TRY_BEGIN
	__$Var14 = ParseChecked(arg0);
_CATCH_ALL
	__$Var14 = -1;
_CATCH_END
	return __$Var14;
}
