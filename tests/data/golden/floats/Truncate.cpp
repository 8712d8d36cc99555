int Truncate(float value)
{
	__$Var8 = value;
	return __$Var8;
}
