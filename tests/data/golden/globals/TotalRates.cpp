// Adds the four entries of gRates as doubles and answers the total.
double TotalRates()
{
	double total = 0.0;
	int i = 0;
	while(i < 4)
	{
		total += gRates[i];
		i += 1;
	}
	return total;
}
