// Passes the pointed-to Record by value to BestScore and answers its result.
int ForwardRecord(const Record* record)
{
	return BestScore(*record);
}
