/*
 * Expands a printf-style format into a UTF-16 string from an array of tagged arguments.
 * FormatPrintf scans the format once, gathers each conversion into a spec, and takes arguments
 * strictly in order: width star, precision star, value. Numbers are passed on to snprintf with a
 * rebuilt narrow format; strings and characters are padded here. The argument's own tag, not the
 * conversion letter, decides which of its members is read.
 */
#include "Containers/UnrealString.h"

#include <cinttypes>
#include <cstdio>
#include <string>

// The engine's printf dialect on UTF-16 text: C conversions, where %s takes a TCHAR string (%hs a narrow
// one) and width and precision of strings count UTF-16 code units.
namespace UE::String::Private
{
	namespace
	{
		// A width or precision of -1 means not given, which differs from 0: %.0f prints no
		// decimals, while %f prints six.
		struct FSpec
		{
			std::string Flags;
			int32 Width = -1;
			int32 Precision = -1;
			bool bLeft = false;
			bool bNarrowString = false;
			char Conv = 0;
		};

		int64 AsInt(const FPrintfArg& A)
		{
			switch (A.Kind)
			{
			case FPrintfArg::Int: return A.I;
			case FPrintfArg::UInt: return (int64)A.U;
			case FPrintfArg::Double: return (int64)A.D;
			default: return 0;
			}
		}

		double AsDouble(const FPrintfArg& A)
		{
			switch (A.Kind)
			{
			case FPrintfArg::Int: return (double)A.I;
			case FPrintfArg::UInt: return (double)A.U;
			case FPrintfArg::Double: return A.D;
			default: return 0.0;
			}
		}

		void AppendAscii(FString& Out, const std::string& S)
		{
			for (char C : S)
			{
				// The step through unsigned char stops sign extension: byte 0xB0 becomes 0x00B0,
				// not 0xFFB0.
				Out.AppendChar((TCHAR)(unsigned char)C);
			}
		}

		void AppendPadded(FString& Out, const FString& Text, const FSpec& Spec)
		{
			// Precision cuts before width pads: %5.2s of "abc" gives three spaces and "ab".
			// Padding is spaces even with the 0 flag.
			FString Body = Spec.Precision >= 0 ? Text.Left(Spec.Precision) : Text;
			const int32 Pad = Spec.Width > Body.Len() ? Spec.Width - Body.Len() : 0;
			if (!Spec.bLeft)
			{
				Out += FString::ChrN(Pad, ' ');
			}
			Out += Body;
			if (Spec.bLeft)
			{
				Out += FString::ChrN(Pad, ' ');
			}
		}

		// Rebuilds the conversion for snprintf, for example %08llx from flag 0, width 8, length ll
		// and x. A star has already been replaced by its number.
		std::string NumberSpec(const FSpec& Spec, const char* Length, char Conv)
		{
			std::string F;
			F.reserve(32);
			F.push_back('%');
			F.append(Spec.Flags);
			if (Spec.Width >= 0)
			{
				F += std::to_string(Spec.Width);
			}
			if (Spec.Precision >= 0)
			{
				F.push_back('.');
				F += std::to_string(Spec.Precision);
			}
			F += Length;
			F.push_back(Conv);
			return F;
		}

		std::string FormatNumber(const FSpec& Spec, const FPrintfArg& Arg)
		{
			char Buf[512];
			switch (Spec.Conv)
			{
			case 'd':
			case 'i':
				std::snprintf(Buf, sizeof(Buf), NumberSpec(Spec, "ll", 'd').c_str(), (long long)AsInt(Arg));
				break;
			case 'u':
			case 'x':
			case 'X':
			case 'o':
				std::snprintf(Buf, sizeof(Buf), NumberSpec(Spec, "ll", Spec.Conv).c_str(), (unsigned long long)(uint64)AsInt(Arg));
				break;
			case 'p':
				// Flags, width and precision have no effect on %p; an argument that is not a
				// pointer prints as zero.
				std::snprintf(Buf, sizeof(Buf), "0x%016" PRIxPTR, (uintptr_t)(Arg.Kind == FPrintfArg::Pointer ? Arg.P : nullptr));
				break;
			default:
				std::snprintf(Buf, sizeof(Buf), NumberSpec(Spec, "", Spec.Conv).c_str(), AsDouble(Arg));
				break;
			}
			return Buf;
		}
	}

	FString FormatPrintf(const TCHAR* Fmt, const FPrintfArg* Args, int32 NumArgs)
	{
		FString Out;
		if (!Fmt)
		{
			return Out;
		}
		int32 ArgIndex = 0;
		auto NextArg = [&]() -> const FPrintfArg* {
			if (ArgIndex < NumArgs)
			{
				return &Args[ArgIndex++];
			}
			return nullptr;
		};

		for (const TCHAR* P = Fmt; *P; ++P)
		{
			if (*P != '%')
			{
				Out.AppendChar(*P);
				continue;
			}
			++P;
			if (*P == '%')
			{
				Out.AppendChar('%');
				continue;
			}
			FSpec Spec;
			while (*P == '-' || *P == '+' || *P == ' ' || *P == '#' || *P == '0')
			{
				if (*P == '-')
				{
					Spec.bLeft = true;
				}
				Spec.Flags.push_back((char)*P);
				++P;
			}
			if (*P == '*')
			{
				const FPrintfArg* W = NextArg();
				Spec.Width = W ? (int32)AsInt(*W) : 0;
				// A negative width from an argument means left alignment, as in C: -5 becomes
				// width 5 with the minus flag, which snprintf needs as well.
				if (Spec.Width < 0)
				{
					Spec.bLeft = true;
					Spec.Flags.push_back('-');
					Spec.Width = -Spec.Width;
				}
				++P;
			}
			else
			{
				while (FChar::IsDigit(*P))
				{
					// The first digit replaces the -1: for 12 the value goes from -1 to 1 to 12.
					Spec.Width = (Spec.Width < 0 ? 0 : Spec.Width * 10) + (*P - '0');
					++P;
				}
			}
			if (*P == '.')
			{
				++P;
				Spec.Precision = 0;
				if (*P == '*')
				{
					const FPrintfArg* Pr = NextArg();
					// A negative precision counts as not given, since the code that applies it
					// tests for >= 0.
					Spec.Precision = Pr ? (int32)AsInt(*Pr) : 0;
					++P;
				}
				else
				{
					while (FChar::IsDigit(*P))
					{
						Spec.Precision = Spec.Precision * 10 + (*P - '0');
						++P;
					}
				}
			}
			// Length modifiers carry no information here: arguments are already widened.
			for (;;)
			{
				if (*P == 'l' || *P == 'L' || *P == 'z' || *P == 'j' || *P == 't' || *P == 'q')
				{
					++P;
				}
				else if (*P == 'h')
				{
					Spec.bNarrowString = true;
					++P;
				}
				else if (*P == 'I' && P[1] == '6' && P[2] == '4')
				{
					P += 3;
				}
				else
				{
					break;
				}
			}
			// The format ended inside a conversion. Leaving here matters, because the loop's own
			// step would go past the terminator; the unfinished text is dropped.
			if (!*P)
			{
				break;
			}
			Spec.Conv = (char)*P;
			const FPrintfArg* Arg = NextArg();
			// Stands in when the arguments run out: %d then prints 0 and %s an empty text.
			FPrintfArg Missing{};
			Missing.Kind = FPrintfArg::Int;
			Missing.I = 0;
			if (!Arg)
			{
				Arg = &Missing;
			}
			switch (Spec.Conv)
			{
			case 's':
			case 'S':
			{
				FString Text;
				if (Arg->Kind == FPrintfArg::WideStr)
				{
					Text = Arg->W ? FString(Arg->W) : FString(TEXT("(null)"));
				}
				else if (Arg->Kind == FPrintfArg::AnsiStr)
				{
					Text = Arg->A ? FString(Arg->A) : FString(TEXT("(null)"));
				}
				else if (Arg->Kind == FPrintfArg::Pointer && Arg->P == nullptr)
				{
					Text = TEXT("(null)");
				}
				AppendPadded(Out, Text, Spec);
				break;
			}
			case 'c':
			case 'C':
			{
				FSpec CharSpec = Spec;
				// Precision is cleared so that %.0c does not cut the character away.
				CharSpec.Precision = -1;
				AppendPadded(Out, FString::Chr((TCHAR)AsInt(*Arg)), CharSpec);
				break;
			}
			case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'p':
			case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
				AppendAscii(Out, FormatNumber(Spec, *Arg));
				break;
			default:
				// Unknown conversion: keep it visible rather than guessing.
				Out.AppendChar('%');
				Out.AppendChar(*P);
				break;
			}
		}
		return Out;
	}
}
