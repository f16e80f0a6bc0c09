// The passenger form's fields over react-hook-form: a text field, a searchable select and a phone
// field with its country list. Each shows its rule's message under it.
import { useLayoutEffect, useMemo, useRef, useState, type CSSProperties, type InputHTMLAttributes, type ReactNode } from "react";
import { createPortal } from "react-dom";
import type { FieldError } from "react-hook-form";
import { usePopoverDismiss } from "../../usePopoverDismiss";

export function FieldShell({ label, error, fallback, children }: { label: string; error?: FieldError; fallback: string; children: ReactNode }) {
  return (
    <div className="booking-field">
      <span className="booking-label">{label}</span>
      {children}
      {error && (
        <span className="booking-error" role="alert">
          {typeof error.message === "string" && error.message ? error.message : fallback}
        </span>
      )}
    </div>
  );
}

export function FormTextField({
  label,
  error,
  fallback,
  ...input
}: { label: string; error?: FieldError; fallback: string } & InputHTMLAttributes<HTMLInputElement>) {
  return (
    <FieldShell label={label} error={error} fallback={fallback}>
      <input className="booking-input" aria-label={label} aria-invalid={error ? true : undefined} {...input} />
    </FieldShell>
  );
}

export interface SelectOption {
  value: string;
  label: string;
}

export function SelectField({
  label,
  value,
  options,
  onChange,
  error,
  fallback,
  placeholder = "Select...",
  searchPlaceholder = "Search...",
  noResults = "No results",
}: {
  label: string;
  value: string;
  options: SelectOption[];
  onChange(value: string): void;
  error?: FieldError;
  fallback: string;
  placeholder?: string;
  searchPlaceholder?: string;
  noResults?: string;
}) {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const box = useRef<HTMLDivElement | null>(null);
  const boxes = useMemo(() => [box], []);
  const close = useMemo(() => () => setOpen(false), []);
  usePopoverDismiss(open, boxes, close, false);
  const chosen = options.find((o) => o.value === value);
  const shown = options.filter((o) => o.label.toLowerCase().includes(query.trim().toLowerCase()));
  return (
    <div className="booking-field" ref={box}>
      <span className="booking-label">{label}</span>
      <button
        type="button"
        className="booking-input booking-select"
        aria-haspopup="listbox"
        aria-expanded={open}
        // The name holds what the button shows, so that a spoken command naming it finds it.
        aria-label={`${label}: ${chosen?.label ?? placeholder}`}
        onClick={() => setOpen((o) => !o)}
      >
        {chosen?.label ?? placeholder}
      </button>
      {open && (
        <div className="booking-dropdown">
          <input className="booking-input" autoFocus placeholder={searchPlaceholder} value={query} onChange={(e) => setQuery(e.target.value)} />
          <ul role="listbox" aria-label={label}>
            {shown.length ? (
              shown.map((o) => (
                <li key={o.value} role="option" aria-selected={o.value === value}>
                  <button
                    type="button"
                    onClick={() => {
                      onChange(o.value);
                      setOpen(false);
                      setQuery("");
                    }}
                  >
                    {o.label}
                  </button>
                </li>
              ))
            ) : (
              <li className="booking-muted">{noResults}</li>
            )}
          </ul>
        </div>
      )}
      {error && (
        <span className="booking-error" role="alert">
          {typeof error.message === "string" && error.message ? error.message : fallback}
        </span>
      )}
    </div>
  );
}

export interface PhoneCountry {
  name: string;
  code: string;
  dial: string;
  flag: string;
}

const flagOf = (code: string) => String.fromCodePoint(...[...code.toUpperCase()].map((c) => 0x1f1e6 + c.charCodeAt(0) - 65));

export const PHONE_COUNTRIES: readonly PhoneCountry[] = (
  [
    ["Mexico", "MX", "+52"],
    ["United States", "US", "+1"],
    ["Spain", "ES", "+34"],
    ["Colombia", "CO", "+57"],
    ["Argentina", "AR", "+54"],
    ["Brazil", "BR", "+55"],
    ["Chile", "CL", "+56"],
    ["Peru", "PE", "+51"],
    ["United Kingdom", "GB", "+44"],
    ["Germany", "DE", "+49"],
    ["France", "FR", "+33"],
    ["Japan", "JP", "+81"],
    ["Canada", "CA", "+1"],
    ["Italy", "IT", "+39"],
    ["Portugal", "PT", "+351"],
  ] as const
).map(([name, code, dial]) => ({ name, code, dial, flag: flagOf(code) }));

export type ListPlacement = "up" | "down" | "auto";

export const LIST_HEIGHT = 220;
const LIST_MIN_ROOM = 120;
const LIST_GAP = 4;
const LIST_EDGE = 8;
const LIST_MIN_WIDTH = 240;

/** Where the country list opens: its side of the field, and its box kept inside the window. */
export function phoneListPlace(
  field: { top: number; bottom: number; left: number; width: number },
  placement: ListPlacement,
  viewport: { width: number; height: number },
): { up: boolean; top: number; left: number; width: number } {
  const above = field.top;
  const below = viewport.height - field.bottom;
  let up: boolean;
  if (placement === "up") up = !(above < LIST_MIN_ROOM && below > above);
  else if (placement === "down") up = below < LIST_MIN_ROOM && above > below;
  else up = above >= LIST_HEIGHT || above > below;
  const width = Math.max(field.width, LIST_MIN_WIDTH);
  const left = Math.max(LIST_EDGE, Math.min(field.left, viewport.width - width - LIST_EDGE));
  const wanted = up ? field.top - LIST_GAP - LIST_HEIGHT : field.bottom + LIST_GAP;
  const top = Math.max(LIST_EDGE, Math.min(wanted, viewport.height - LIST_HEIGHT - LIST_EDGE));
  return { up, top, left, width };
}

export function PhoneField({
  label,
  value,
  onChange,
  onBlur,
  error,
  fallback,
  placement = "auto",
  placeholder = "Phone number",
  searchPlaceholder = "Search country...",
}: {
  label: string;
  value: string;
  onChange(value: string): void;
  onBlur?(): void;
  error?: FieldError;
  fallback: string;
  placement?: ListPlacement;
  placeholder?: string;
  searchPlaceholder?: string;
}) {
  const [country, setCountry] = useState<PhoneCountry>(PHONE_COUNTRIES[0]);
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const [place, setPlace] = useState<ReturnType<typeof phoneListPlace> | null>(null);
  const field = useRef<HTMLDivElement | null>(null);
  const list = useRef<HTMLDivElement | null>(null);
  const boxes = useMemo(() => [field, list], []);
  const close = useMemo(() => () => setOpen(false), []);
  usePopoverDismiss(open, boxes, close, true);
  useLayoutEffect(() => {
    if (!open || !field.current) return;
    const r = field.current.getBoundingClientRect();
    setPlace(phoneListPlace(r, placement, { width: window.innerWidth, height: window.innerHeight }));
  }, [open, placement]);
  const q = query.trim().toLowerCase();
  const shown = PHONE_COUNTRIES.filter((c) => !q || c.name.toLowerCase().includes(q) || c.dial.includes(q));
  const style: CSSProperties = place ? { top: place.top, left: place.left, width: place.width, height: LIST_HEIGHT } : { visibility: "hidden" };
  return (
    <FieldShell label={label} error={error} fallback={fallback}>
      <div className="booking-phone" ref={field}>
        <button
          type="button"
          className="booking-phone-country"
          aria-label={`${country.name} ${country.dial}`}
          aria-expanded={open}
          onClick={() => setOpen((o) => !o)}
        >
          {country.flag} {country.dial} {open ? "▲" : "▼"}
        </button>
        <input
          className="booking-input"
          type="tel"
          aria-label={label}
          placeholder={placeholder}
          value={value}
          aria-invalid={error ? true : undefined}
          onChange={(e) => onChange(e.target.value)}
          onBlur={onBlur}
        />
      </div>
      {open &&
        createPortal(
          <div className="booking-phone-list" ref={list} style={style} data-side={place?.up ? "up" : "down"} data-testid="phone-country-list">
            <input className="booking-input" autoFocus placeholder={searchPlaceholder} value={query} onChange={(e) => setQuery(e.target.value)} />
            <ul>
              {shown.map((c) => (
                <li key={c.code}>
                  <button
                    type="button"
                    onClick={() => {
                      setCountry(c);
                      setOpen(false);
                      setQuery("");
                    }}
                  >
                    {c.flag} {c.name} {c.dial}
                  </button>
                </li>
              ))}
            </ul>
          </div>,
          document.body,
        )}
    </FieldShell>
  );
}
