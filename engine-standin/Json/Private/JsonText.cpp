#include "Serialization/JsonSerializer.h"

#include <cmath>
#include <cstdio>

namespace
{
class FParser
{
public:
	explicit FParser(const FString& InText) : Text(InText.StandInStd()) {}

	TSharedPtr<FJsonValue> ParseDocument(FString& OutError)
	{
		TSharedPtr<FJsonValue> Value = ParseValue(0);
		if (Value.IsValid())
		{
			SkipBlanks();
			if (Pos != Text.size())
				Fail(TEXT("unexpected text after the value"));
		}
		if (!Error.IsEmpty())
		{
			OutError = FString::Printf(TEXT("%s at character %d"), *Error, (int32)Pos);
			return nullptr;
		}
		return Value;
	}

private:
	static constexpr int32 MaxDepth = 512;

	void Fail(const TCHAR* Why)
	{
		if (Error.IsEmpty())
			Error = Why;
	}
	void SkipBlanks()
	{
		while (Pos < Text.size() && (Text[Pos] == u' ' || Text[Pos] == u'\t' || Text[Pos] == u'\r' || Text[Pos] == u'\n'))
			++Pos;
	}
	bool Literal(const char16_t* Word)
	{
		const size_t N = std::char_traits<char16_t>::length(Word);
		if (Text.compare(Pos, N, Word) != 0)
			return false;
		Pos += N;
		return true;
	}

	TSharedPtr<FJsonValue> ParseValue(int32 Depth)
	{
		if (Depth > MaxDepth)
		{
			Fail(TEXT("nesting too deep"));
			return nullptr;
		}
		SkipBlanks();
		if (Pos >= Text.size())
		{
			Fail(TEXT("unexpected end"));
			return nullptr;
		}
		const char16_t C = Text[Pos];
		if (C == u'{')
			return ParseObject(Depth);
		if (C == u'[')
			return ParseArray(Depth);
		if (C == u'"')
		{
			FString S;
			if (!ParseString(S))
				return nullptr;
			return MakeShared<FJsonValueString>(S);
		}
		if (Literal(u"true"))
			return MakeShared<FJsonValueBoolean>(true);
		if (Literal(u"false"))
			return MakeShared<FJsonValueBoolean>(false);
		if (Literal(u"null"))
			return MakeShared<FJsonValueNull>();
		if (C == u'-' || (C >= u'0' && C <= u'9'))
			return ParseNumber();
		Fail(TEXT("unexpected character"));
		return nullptr;
	}

	TSharedPtr<FJsonValue> ParseNumber()
	{
		const size_t Start = Pos;
		auto Digits = [&]
		{
			const size_t From = Pos;
			while (Pos < Text.size() && Text[Pos] >= u'0' && Text[Pos] <= u'9')
				++Pos;
			return Pos - From;
		};
		if (Text[Pos] == u'-')
			++Pos;
		if (Pos < Text.size() && Text[Pos] == u'0')
			++Pos;
		else if (Digits() == 0)
		{
			Fail(TEXT("bad number"));
			return nullptr;
		}
		if (Pos < Text.size() && Text[Pos] == u'.')
		{
			++Pos;
			if (Digits() == 0)
			{
				Fail(TEXT("bad number"));
				return nullptr;
			}
		}
		if (Pos < Text.size() && (Text[Pos] == u'e' || Text[Pos] == u'E'))
		{
			++Pos;
			if (Pos < Text.size() && (Text[Pos] == u'+' || Text[Pos] == u'-'))
				++Pos;
			if (Digits() == 0)
			{
				Fail(TEXT("bad number"));
				return nullptr;
			}
		}
		const std::string Narrow = StandInToUtf8(Text.data() + Start, (int32)(Pos - Start));
		return MakeShared<FJsonValueNumber>(std::strtod(Narrow.c_str(), nullptr));
	}

	bool Hex4(uint32& Out)
	{
		if (Pos + 4 > Text.size())
			return false;
		Out = 0;
		for (int I = 0; I < 4; ++I)
		{
			const char16_t H = Text[Pos++];
			Out <<= 4;
			if (H >= u'0' && H <= u'9')
				Out |= H - u'0';
			else if (H >= u'a' && H <= u'f')
				Out |= H - u'a' + 10;
			else if (H >= u'A' && H <= u'F')
				Out |= H - u'A' + 10;
			else
				return false;
		}
		return true;
	}

	bool ParseString(FString& Out)
	{
		++Pos; // opening quote
		std::u16string S;
		while (true)
		{
			if (Pos >= Text.size())
			{
				Fail(TEXT("unterminated string"));
				return false;
			}
			const char16_t C = Text[Pos++];
			if (C == u'"')
				break;
			if (C < 0x20)
			{
				Fail(TEXT("control character in string"));
				return false;
			}
			if (C != u'\\')
			{
				S += C;
				continue;
			}
			if (Pos >= Text.size())
			{
				Fail(TEXT("unterminated string"));
				return false;
			}
			const char16_t E = Text[Pos++];
			switch (E)
			{
				case u'"':
					S += u'"';
					break;
				case u'\\':
					S += u'\\';
					break;
				case u'/':
					S += u'/';
					break;
				case u'b':
					S += u'\b';
					break;
				case u'f':
					S += u'\f';
					break;
				case u'n':
					S += u'\n';
					break;
				case u'r':
					S += u'\r';
					break;
				case u't':
					S += u'\t';
					break;
				case u'u':
				{
					uint32 Code;
					if (!Hex4(Code))
					{
						Fail(TEXT("bad unicode escape"));
						return false;
					}
					S += (char16_t)Code;
					break;
				}
				default:
					Fail(TEXT("bad escape"));
					return false;
			}
		}
		Out = FString(MoveTemp(S));
		return true;
	}

	TSharedPtr<FJsonValue> ParseArray(int32 Depth)
	{
		++Pos;
		TArray<TSharedPtr<FJsonValue>> Items;
		SkipBlanks();
		if (Pos < Text.size() && Text[Pos] == u']')
		{
			++Pos;
			return MakeShared<FJsonValueArray>(Items);
		}
		while (true)
		{
			TSharedPtr<FJsonValue> Item = ParseValue(Depth + 1);
			if (!Item.IsValid())
				return nullptr;
			Items.Add(Item);
			SkipBlanks();
			if (Pos < Text.size() && Text[Pos] == u',')
			{
				++Pos;
				continue;
			}
			if (Pos < Text.size() && Text[Pos] == u']')
			{
				++Pos;
				break;
			}
			Fail(TEXT("expected , or ]"));
			return nullptr;
		}
		return MakeShared<FJsonValueArray>(Items);
	}

	TSharedPtr<FJsonValue> ParseObject(int32 Depth)
	{
		++Pos;
		TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
		SkipBlanks();
		if (Pos < Text.size() && Text[Pos] == u'}')
		{
			++Pos;
			return MakeShared<FJsonValueObject>(Object);
		}
		while (true)
		{
			SkipBlanks();
			if (Pos >= Text.size() || Text[Pos] != u'"')
			{
				Fail(TEXT("expected a member name"));
				return nullptr;
			}
			FString Key;
			if (!ParseString(Key))
				return nullptr;
			SkipBlanks();
			if (Pos >= Text.size() || Text[Pos] != u':')
			{
				Fail(TEXT("expected :"));
				return nullptr;
			}
			++Pos;
			TSharedPtr<FJsonValue> Value = ParseValue(Depth + 1);
			if (!Value.IsValid())
				return nullptr;
			Object->SetField(Key, Value);
			SkipBlanks();
			if (Pos < Text.size() && Text[Pos] == u',')
			{
				++Pos;
				continue;
			}
			if (Pos < Text.size() && Text[Pos] == u'}')
			{
				++Pos;
				break;
			}
			Fail(TEXT("expected , or }"));
			return nullptr;
		}
		return MakeShared<FJsonValueObject>(Object);
	}

	const std::u16string& Text;
	size_t Pos = 0;
	FString Error;
};

void Newline(FString& Out, bool bPretty, int32 Indent)
{
	if (!bPretty)
		return;
	Out += LINE_TERMINATOR;
	for (int32 I = 0; I < Indent; ++I)
		Out.AppendChar(TEXT('\t'));
}

void WriteNumber(FString& Out, double D)
{
	char Buf[64];
	// As the engine writes them, which is not JSON: a reader of the text fails on it.
	if (std::isnan(D))
		std::snprintf(Buf, sizeof(Buf), "nan");
	else if (std::isinf(D))
		std::snprintf(Buf, sizeof(Buf), D < 0 ? "-inf" : "inf");
	else if (D == std::floor(D) && std::fabs(D) < 1e15)
		std::snprintf(Buf, sizeof(Buf), "%.0f", D == 0.0 ? 0.0 : D);
	else
		std::snprintf(Buf, sizeof(Buf), "%.17g", D);
	Out += FString(Buf);
}
} // namespace

TSharedPtr<FJsonValue> UE::StandIn::Json::Parse(const FString& Text, FString& OutError)
{
	return FParser(Text).ParseDocument(OutError);
}

void UE::StandIn::Json::WriteString(FString& Out, const FString& Text)
{
	Out.AppendChar(TEXT('"'));
	for (TCHAR C : Text.StandInStd())
	{
		switch (C)
		{
			case u'"':
				Out += TEXT("\\\"");
				break;
			case u'\\':
				Out += TEXT("\\\\");
				break;
			case u'\n':
				Out += TEXT("\\n");
				break;
			case u'\r':
				Out += TEXT("\\r");
				break;
			case u'\t':
				Out += TEXT("\\t");
				break;
			case u'\b':
				Out += TEXT("\\b");
				break;
			case u'\f':
				Out += TEXT("\\f");
				break;
			default:
				if (C < 0x20)
					Out += FString::Printf(TEXT("\\u%04x"), (int32)C);
				else
					Out.AppendChar(C);
		}
	}
	Out.AppendChar(TEXT('"'));
}

void UE::StandIn::Json::WriteValue(FString& Out, const TSharedPtr<FJsonValue>& Value, bool bPretty, int32 Indent)
{
	if (!Value.IsValid())
	{
		Out += TEXT("null");
		return;
	}
	switch (Value->Type)
	{
		case EJson::String:
			WriteString(Out, Value->AsString());
			break;
		case EJson::Number:
			WriteNumber(Out, Value->AsNumber());
			break;
		case EJson::Boolean:
			Out += Value->AsBool() ? TEXT("true") : TEXT("false");
			break;
		case EJson::Array:
		{
			const TArray<TSharedPtr<FJsonValue>>& Items = Value->AsArray();
			Out.AppendChar(TEXT('['));
			for (int32 I = 0; I < Items.Num(); ++I)
			{
				if (I)
					Out.AppendChar(TEXT(','));
				Newline(Out, bPretty, Indent + 1);
				WriteValue(Out, Items[I], bPretty, Indent + 1);
			}
			if (Items.Num())
				Newline(Out, bPretty, Indent);
			Out.AppendChar(TEXT(']'));
			break;
		}
		case EJson::Object:
		{
			const TSharedPtr<FJsonObject>& Object = Value->AsObject();
			Out.AppendChar(TEXT('{'));
			bool bFirst = true;
			if (Object.IsValid())
			{
				for (const auto& Pair : Object->Values)
				{
					if (!bFirst)
						Out.AppendChar(TEXT(','));
					bFirst = false;
					Newline(Out, bPretty, Indent + 1);
					WriteString(Out, Pair.Key);
					Out += bPretty ? TEXT(": ") : TEXT(":");
					WriteValue(Out, Pair.Value, bPretty, Indent + 1);
				}
			}
			if (!bFirst)
				Newline(Out, bPretty, Indent);
			Out.AppendChar(TEXT('}'));
			break;
		}
		default:
			Out += TEXT("null");
			break;
	}
}
