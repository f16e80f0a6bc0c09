// One passenger's fieldset of the booking form: title and gender, names, birth date, contact, and the
// passport (required only when the offer says so).
import { Controller, type Control, type FieldError, type UseFormReturn } from "react-hook-form";
import type { TravelTexts } from "../../../i18n/areas/travel";
import { DateTimePicker } from "../../datePicker/DateTimePicker";
import { EMAIL_PATTERN, MIN_PHONE_LENGTH } from "./bookingRules";
import type { PassengerForm } from "./bookingTypes";
import { PASSPORT_COUNTRIES } from "./countries";
import { FormTextField, PhoneField, SelectField, type SelectOption } from "./fields";

export interface FormValues {
  passengers: PassengerForm[];
}

type FieldName = Parameters<UseFormReturn<FormValues>["register"]>[0];
export type FieldRules = { required: { value: boolean; message: string } };

/** A searchable choice of the form, in the interface language. */
function ChoiceField(props: { control: Control<FormValues>; name: FieldName; rules?: FieldRules; label: string; options: SelectOption[]; tx: TravelTexts }) {
  const { control, name, rules, label, options, tx } = props;
  return (
    <Controller
      control={control}
      name={name}
      rules={rules}
      render={({ field: f, fieldState }) => (
        <SelectField
          label={label}
          value={String(f.value ?? "")}
          onChange={f.onChange}
          error={fieldState.error}
          fallback={tx.requiredShort}
          placeholder={tx.selectPlaceholder}
          searchPlaceholder={tx.search}
          noResults={tx.noResults}
          options={options}
        />
      )}
    />
  );
}

/** A date of the form: typed or picked, "YYYY-MM-DD". */
function DateField(props: {
  control: Control<FormValues>;
  name: FieldName;
  rules?: FieldRules;
  label: string;
  id: string;
  locale: string;
  maxYear?: number;
  tx: TravelTexts;
}) {
  const { control, name, rules, label, id, locale, maxYear, tx } = props;
  return (
    <Controller
      control={control}
      name={name}
      rules={rules}
      render={({ field: f, fieldState }) => (
        <div className="booking-field">
          <span className="booking-label">{label}</span>
          <DateTimePicker
            mode="date"
            inset
            locale={locale}
            id={id}
            ariaLabel={label}
            placeholder="YYYY-MM-DD"
            maxYear={maxYear}
            value={String(f.value ?? "")}
            onChange={(v) => f.onChange(v ?? "")}
          />
          {fieldState.error && (
            <span className="booking-error" role="alert">
              {fieldState.error.message || tx.requiredShort}
            </span>
          )}
        </div>
      )}
    />
  );
}

export interface PassengerFieldsetProps {
  form: UseFormReturn<FormValues>;
  index: number;
  rules: FieldRules;
  documentsRequired: boolean;
  errorOf(index: number, key: string): FieldError | undefined;
  locale: string;
  tx: TravelTexts;
}

export function PassengerFieldset({ form, index: i, rules, documentsRequired, errorOf, locale, tx }: PassengerFieldsetProps) {
  const thisYear = new Date().getFullYear();
  return (
    <fieldset className="booking-section booking-passenger">
      <legend>{`${tx.travelBookPassenger} ${i + 1}`}</legend>
      <div className="booking-row">
        <ChoiceField
          control={form.control}
          name={`passengers.${i}.title`}
          rules={rules}
          label={tx.travelBookTitleField}
          tx={tx}
          options={(Object.keys(tx.personTitles) as (keyof TravelTexts["personTitles"])[]).map((k) => ({ value: k, label: tx.personTitles[k] }))}
        />
        <ChoiceField
          control={form.control}
          name={`passengers.${i}.gender`}
          rules={rules}
          label={tx.travelBookGender}
          tx={tx}
          options={[
            { value: "m", label: tx.travelBookGenderM },
            { value: "f", label: tx.travelBookGenderF },
          ]}
        />
      </div>
      <div className="booking-row">
        <FormTextField
          label={tx.travelBookGivenName}
          error={errorOf(i, "givenName")}
          fallback={tx.requiredShort}
          {...form.register(`passengers.${i}.givenName`, rules)}
        />
        <FormTextField
          label={tx.travelBookFamilyName}
          error={errorOf(i, "familyName")}
          fallback={tx.requiredShort}
          {...form.register(`passengers.${i}.familyName`, rules)}
        />
      </div>
      <DateField control={form.control} name={`passengers.${i}.bornOn`} rules={rules} label={tx.travelBookBornOn} id={`born-on-${i}`} locale={locale} tx={tx} />
      <FormTextField
        label={tx.travelBookEmail}
        type="email"
        error={errorOf(i, "email")}
        fallback={tx.requiredShort}
        {...form.register(`passengers.${i}.email`, { ...rules, pattern: { value: EMAIL_PATTERN, message: tx.travelBookEmailInvalid } })}
      />
      <Controller
        control={form.control}
        name={`passengers.${i}.phoneNumber`}
        rules={{ ...rules, minLength: { value: MIN_PHONE_LENGTH, message: tx.travelBookPhoneInvalid } }}
        render={({ field: f, fieldState }) => (
          <PhoneField
            label={tx.travelBookPhone}
            value={f.value}
            onChange={f.onChange}
            onBlur={f.onBlur}
            error={fieldState.error}
            fallback={tx.requiredShort}
            placement="up"
            placeholder={tx.phonePlaceholder}
            searchPlaceholder={tx.searchCountry}
          />
        )}
      />
      <div className="booking-subhead">{documentsRequired ? `${tx.travelBookPassport} *` : tx.travelBookPassport}</div>
      <ChoiceField
        control={form.control}
        name={`passengers.${i}.passport.issuingCountryCode`}
        rules={documentsRequired ? rules : undefined}
        label={tx.travelBookPassportCountry}
        tx={tx}
        options={PASSPORT_COUNTRIES as SelectOption[]}
      />
      <FormTextField
        label={tx.travelBookPassportNumber}
        error={errorOf(i, "passport.number")}
        fallback={tx.requiredShort}
        {...form.register(`passengers.${i}.passport.number`, documentsRequired ? rules : undefined)}
      />
      <DateField
        control={form.control}
        name={`passengers.${i}.passport.expiresOn`}
        rules={documentsRequired ? rules : undefined}
        label={tx.travelBookPassportExpiry}
        id={`passport-expiry-${i}`}
        locale={locale}
        maxYear={thisYear + 20}
        tx={tx}
      />
    </fieldset>
  );
}
