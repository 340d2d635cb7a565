/*
 * Connects the text-level reader and writer with the value tree. Deserialize has the reader parse
 * its whole document and, for typed roots, checks the root's kind before filling the output.
 * Serialize starts a recursive walk in which WriteValue picks a branch by Type, and WriteObject
 * and WriteArray call it back for their children, so call depth follows nesting depth. Throughout
 * the walk a null Identifier pointer marks a root or array element and a non-null one an object
 * member.
 */
#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "JsonGlobals.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonWriter.h"

// Reads JSON text into value trees and writes value trees as JSON text.
class FJsonSerializer
{
public:
	enum class EFlags
	{
		None = 0,
		StoreNumbersAsStrings = 1,
	};

	// Any JSON value as the root.
	template <class CharType>
	static bool Deserialize(const TSharedRef<TJsonReader<CharType>>& Reader, TSharedPtr<FJsonValue>& OutValue,
		EFlags InOptions = EFlags::None)
	{
		return Reader->ParseDocument(OutValue);
	}

	// Only an object as the root; anything else fails with an error message on the reader.
	template <class CharType>
	static bool Deserialize(const TSharedRef<TJsonReader<CharType>>& Reader, TSharedPtr<FJsonObject>& OutObject,
		EFlags InOptions = EFlags::None)
	{
		// Parsing into a local keeps OutObject as it was when the text is invalid or the root is
		// of another kind.
		TSharedPtr<FJsonValue> Root;
		if (!Reader->ParseDocument(Root))
		{
			return false;
		}
		if (Root->Type != EJson::Object)
		{
			Reader->SetErrorMessage(TEXT("Expected a JSON object at the root"));
			return false;
		}
		// Shares ownership of the object, so it stays alive after Root is released on return.
		OutObject = Root->AsObject();
		return true;
	}

	// Only an array as the root.
	template <class CharType>
	static bool Deserialize(const TSharedRef<TJsonReader<CharType>>& Reader, TArray<TSharedPtr<FJsonValue>>& OutArray,
		EFlags InOptions = EFlags::None)
	{
		TSharedPtr<FJsonValue> Root;
		if (!Reader->ParseDocument(Root))
		{
			return false;
		}
		if (Root->Type != EJson::Array)
		{
			Reader->SetErrorMessage(TEXT("Expected a JSON array at the root"));
			return false;
		}
		// Copies the array because Root, which holds the original, is released on return; the
		// elements themselves are shared, not cloned.
		OutArray = Root->AsArray();
		return true;
	}

	template <class CharType, class PrintPolicy>
	static bool Serialize(const TArray<TSharedPtr<FJsonValue>>& Array, const TSharedRef<TJsonWriter<CharType, PrintPolicy>>& Writer,
		bool bCloseWriter = true)
	{
		WriteArray(*Writer, nullptr, Array);
		// With bCloseWriter false the call returns true and the text stays in the writer, so the
		// caller can write more and must call Close itself.
		return !bCloseWriter || Writer->Close();
	}

	template <class CharType, class PrintPolicy>
	static bool Serialize(const TSharedRef<FJsonObject>& Object, const TSharedRef<TJsonWriter<CharType, PrintPolicy>>& Writer,
		bool bCloseWriter = true)
	{
		WriteObject(*Writer, nullptr, *Object);
		return !bCloseWriter || Writer->Close();
	}

	template <class CharType, class PrintPolicy>
	static bool Serialize(const TSharedPtr<FJsonObject>& Object, const TSharedRef<TJsonWriter<CharType, PrintPolicy>>& Writer,
		bool bCloseWriter = true)
	{
		// A null root object fails before anything is written, whereas a null object inside a tree
		// is written as null.
		if (!Object.IsValid())
		{
			return false;
		}
		return Serialize(Object.ToSharedRef(), Writer, bCloseWriter);
	}

	// A value as the root (empty identifier) or as a member of the object being written.
	template <class CharType, class PrintPolicy>
	static bool Serialize(const TSharedPtr<FJsonValue>& Value, const FString& Identifier,
		const TSharedRef<TJsonWriter<CharType, PrintPolicy>>& Writer, bool bCloseWriter = true)
	{
		// Only this entry point treats an empty identifier as no key; an empty key met inside a
		// tree is still written as "". Inside an open object, the keyless form passes the writer's
		// checks only right after WriteIdentifierPrefix.
		WriteValue(*Writer, Identifier.IsEmpty() ? nullptr : &Identifier, Value);
		return !bCloseWriter || Writer->Close();
	}

private:
	template <class WriterType>
	static void WriteObject(WriterType& Writer, const FString* Identifier, const FJsonObject& Object)
	{
		if (Identifier)
		{
			Writer.WriteObjectStart(*Identifier);
		}
		else
		{
			Writer.WriteObjectStart();
		}
		for (const auto& Pair : Object.Values)
		{
			WriteValue(Writer, &Pair.Key, Pair.Value);
		}
		Writer.WriteObjectEnd();
	}

	template <class WriterType>
	static void WriteArray(WriterType& Writer, const FString* Identifier, const TArray<TSharedPtr<FJsonValue>>& Array)
	{
		if (Identifier)
		{
			Writer.WriteArrayStart(*Identifier);
		}
		else
		{
			Writer.WriteArrayStart();
		}
		for (const TSharedPtr<FJsonValue>& Element : Array)
		{
			WriteValue(Writer, nullptr, Element);
		}
		Writer.WriteArrayEnd();
	}

	// Keeps the value's static type, so overload resolution picks the writer's bool, double or
	// string form.
	template <class WriterType, typename ValueType>
	static void WriteScalar(WriterType& Writer, const FString* Identifier, const ValueType& Value)
	{
		if (Identifier)
		{
			Writer.WriteValue(*Identifier, Value);
		}
		else
		{
			Writer.WriteValue(Value);
		}
	}

	template <class WriterType>
	static void WriteNumber(WriterType& Writer, const FString* Identifier, const FJsonValue& Value)
	{
		// Type cannot tell the two number classes apart, hence the cast. Writing the kept text
		// preserves 12345678901234567890, which as a double would come out as
		// 1.2345678901234567e+19.
		if (const FJsonValueNumberString* NumberText = dynamic_cast<const FJsonValueNumberString*>(&Value))
		{
			if (Identifier)
			{
				Writer.WriteRawJSONValue(*Identifier, NumberText->GetNumberText());
			}
			else
			{
				Writer.WriteRawJSONValue(NumberText->GetNumberText());
			}
			return;
		}
		WriteScalar(Writer, Identifier, Value.AsNumber());
	}

	template <class WriterType>
	static void WriteValue(WriterType& Writer, const FString* Identifier, const TSharedPtr<FJsonValue>& Value)
	{
		// An empty shared pointer is treated as a JSON null, so the branches that dereference
		// Value are reached only with a valid one.
		const EJson Type = Value.IsValid() ? Value->Type : EJson::Null;
		switch (Type)
		{
		case EJson::String:
			WriteScalar(Writer, Identifier, Value->AsString());
			break;
		case EJson::Number:
			WriteNumber(Writer, Identifier, *Value);
			break;
		case EJson::Boolean:
			WriteScalar(Writer, Identifier, Value->AsBool());
			break;
		case EJson::Array:
			WriteArray(Writer, Identifier, Value->AsArray());
			break;
		case EJson::Object:
			// An object value holding a null pointer falls through to the null branch; the key, if
			// any, is still written.
			if (Value->AsObject().IsValid())
			{
				WriteObject(Writer, Identifier, *Value->AsObject());
				break;
			}
			[[fallthrough]];
		case EJson::None:
		case EJson::Null:
			if (Identifier)
			{
				Writer.WriteNull(*Identifier);
			}
			else
			{
				Writer.WriteNull();
			}
			break;
		}
	}
};
