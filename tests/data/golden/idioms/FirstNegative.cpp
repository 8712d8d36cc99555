// Reports and answers the index of the first negative value, or arg1 when none is negative.
int FirstNegative(const int* arg0, int arg1)
{
	esi = 0;
	while(esi < arg1)
	{
		if(arg0[esi] < 0)
			break;
		esi += 1;
	}
	ReportValue(esi);
	return esi;
}
