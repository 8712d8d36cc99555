// Calls _CrtDbgBreak and does nothing else.
void Break()
{
	_CrtDbgBreak();
}
