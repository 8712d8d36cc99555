// Copies the whole Record pointed to by source into target.
void CopyRecord(Record* target, const Record* source)
{
	*target = *source;
}
