// Reports the sign of arg0 as -1, 0 or 1, then reports arg0 itself.
void ReportSign(int arg0)
{
	if(arg0 < 0)
		ReportValue(-1);
	else
	{
		if(!arg0)
			ReportValue(0);
		else
			ReportValue(1);
	}
	ReportValue(arg0);
}
