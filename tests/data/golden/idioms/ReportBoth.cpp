// Reports 1 when both are positive, then reports 2 when either one is.
void ReportBoth(int arg0, int arg1)
{
	if((arg0 > 0) && (arg1 > 0))
		ReportValue(1);
	if((arg0 > 0) || (arg1 > 0))
		ReportValue(2);
}
