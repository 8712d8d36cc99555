// Assigns the whole Big referenced by arg1 to arg0.
void CopyBig(Big& arg0, const Big& arg1)
{
	arg0 = arg1;
}
