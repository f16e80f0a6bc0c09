// A small calendar popover with a year page and, in date-time mode, hour and minute lists. In date
// mode it sits beside a typed field (dates of birth are quicker typed than paged to).
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type CSSProperties,
  type Dispatch,
  type KeyboardEvent,
  type RefObject,
  type SetStateAction,
} from "react";
import { createPortal } from "react-dom";
import { CalendarDays } from "lucide-react";
import { datePickerTexts, type DatePickerTexts } from "../../i18n/areas/datePicker";
import { usePopoverDismiss } from "../usePopoverDismiss";
import {
  DATETIME_MAX_YEAR,
  MIN_YEAR,
  YEARS_PER_PAGE,
  daysInMonth,
  formatDateTimeValue,
  formatDateValue,
  maxYearFor,
  monthCells,
  parseTypedDate,
  parseValue,
  roundMinutes,
  yearPageStart,
  type PickedDate,
  type PickerMode,
} from "./dateValues";
import "./datePicker.css";

export interface DateTimePickerProps {
  value?: string | null;
  onChange(value: string | undefined): void;
  disabled?: boolean;
  locale?: string;
  mode?: PickerMode;
  placeholder?: string;
  id?: string;
  ariaLabel?: string;
  maxYear?: number;
  /** The booking form's look: the field sits inside a labelled box. */
  inset?: boolean;
  /** The social panel's look: a filled button. */
  filled?: boolean;
}

const WIDTH = 280;
const EDGE = 8;
const HEIGHT: Record<PickerMode, number> = { date: 300, datetime: 360 };
const HOURS = Array.from({ length: 24 }, (_, i) => i);
const MINUTES = Array.from({ length: 12 }, (_, i) => i * 5);

interface Working {
  year: number;
  month: number;
  day: number;
  hour: number;
  minute: number;
  yearPage: boolean;
  pageStart: number;
}

const two = (n: number) => String(n).padStart(2, "0");
const interfaceLocale = (locale: string | undefined) => (locale === "es" ? "es-ES" : "en-US");

function openingState(value: string | null | undefined, mode: PickerMode, now: Date): Working {
  const v = parseValue(value);
  const year = v?.year ?? (mode === "date" ? 1990 : now.getFullYear());
  return {
    year,
    month: v?.month ?? now.getMonth() + 1,
    day: v?.day ?? (mode === "date" ? 1 : now.getDate()),
    hour: v ? v.hour : now.getHours(),
    minute: roundMinutes(v ? v.minute : now.getMinutes()),
    yearPage: false,
    pageStart: yearPageStart(year),
  };
}

/** The day `days` away from the chosen one, across months, kept within the first and last month the picker pages to. */
function stepDay(w: Working, days: number, lastYear: number): PickedDate {
  const at = new Date(w.year, w.month - 1, Math.min(w.day, daysInMonth(w.year, w.month)) + days);
  if (at.getFullYear() < MIN_YEAR) return { year: MIN_YEAR, month: 1, day: 1 };
  if (at.getFullYear() > lastYear) return { year: lastYear, month: 12, day: 31 };
  return { year: at.getFullYear(), month: at.getMonth() + 1, day: at.getDate() };
}

const DAY_STEPS: Readonly<Record<string, number>> = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -7, ArrowDown: 7 };

/** Above the field when it fits with room to spare, else below; always inside the window. */
function popoverPlace(field: DOMRect, height: number): { left: number; top: number } {
  const vw = window.innerWidth;
  const vh = window.innerHeight;
  const above = field.top - height - EDGE;
  const top = above >= EDGE ? above : Math.min(field.bottom + EDGE, Math.max(EDGE, vh - height - EDGE));
  const left = Math.max(EDGE, Math.min(field.left, vw - WIDTH - EDGE));
  return { left, top };
}

export function DateTimePicker({
  value,
  onChange,
  disabled = false,
  locale,
  mode = "datetime",
  placeholder,
  id = "social-schedule",
  ariaLabel,
  maxYear,
  inset = false,
  filled = false,
}: DateTimePickerProps) {
  const texts = datePickerTexts(locale ?? "en");
  const anchorRef = useRef<HTMLDivElement | null>(null);
  const popRef = useRef<HTMLDivElement | null>(null);
  const triggerRef = useRef<HTMLButtonElement | null>(null);
  // The chosen day takes the focus when the popover opens and each time the arrow keys move it.
  const focusDay = useRef(false);
  const [open, setOpen] = useState(false);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  const [work, setWork] = useState<Working>(() => openingState(value, mode, new Date()));
  const [today] = useState(() => new Date());
  const { typed, setTyped, commitTyped } = useTypedDate(value, mode, onChange);
  const lastYear = maxYearFor(mode, maxYear, today);

  const close = useCallback(() => setOpen(false), []);
  // Leaving by the keyboard or the footer hands the focus back to the button that opened the popover;
  // a press elsewhere leaves it where the press put it.
  const closeToButton = useCallback(() => {
    setOpen(false);
    triggerRef.current?.focus();
  }, []);

  const openPopover = () => {
    if (disabled) return;
    setWork(openingState(value, mode, new Date()));
    focusDay.current = true;
    setOpen(true);
  };

  useEffect(() => {
    if (!open || !focusDay.current) return;
    focusDay.current = false;
    const day = popRef.current?.querySelector<HTMLElement>(".dtp-day.dtp-chosen") ?? popRef.current;
    day?.focus();
  }, [open, work]);

  useLayoutEffect(() => {
    if (!open || !anchorRef.current) return;
    setPlace(popoverPlace(anchorRef.current.getBoundingClientRect(), HEIGHT[mode]));
  }, [open, mode]);

  // The popover's box lives in a portal: both it and the field count as inside.
  const boxes = useMemo(() => [popRef, anchorRef], []);
  usePopoverDismiss(open, boxes, close, true, closeToButton);

  const emit = (w: Working, day = w.day) => {
    const d = Math.min(day, daysInMonth(w.year, w.month));
    const date = { year: w.year, month: w.month, day: d };
    onChange(mode === "date" ? formatDateValue(date) : formatDateTimeValue({ ...date, hour: w.hour, minute: w.minute }));
  };
  // A day or a time picked sets the value at once.
  const pick = (w: Working) => {
    setWork(w);
    emit(w);
  };

  const lang = interfaceLocale(locale);
  const monthTitle = new Intl.DateTimeFormat(lang, { month: "long", year: "numeric" }).format(new Date(work.year, work.month - 1, 1));
  const chosen = parseValue(value);
  const buttonText = (() => {
    if (!chosen) return placeholder || texts.pickDateTime;
    const at = new Date(chosen.year, chosen.month - 1, chosen.day, chosen.hour, chosen.minute);
    return new Intl.DateTimeFormat(lang, { dateStyle: "medium", timeStyle: "short" }).format(at);
  })();

  const onGridKey = (e: KeyboardEvent<HTMLDivElement>) => {
    const step = DAY_STEPS[e.key];
    if (step !== undefined) {
      e.preventDefault();
      focusDay.current = true;
      setWork((w) => ({ ...w, ...stepDay(w, step, lastYear) }));
    } else if (e.key === "Enter" && e.target instanceof HTMLElement && e.target.classList.contains("dtp-day")) {
      // Taken here rather than left to the button, so that a pick is one change whatever the browser does with Enter.
      e.preventDefault();
      emit(work, shownDay);
    }
  };

  const popStyle: CSSProperties = { width: WIDTH, height: HEIGHT[mode], left: place?.left ?? 0, top: place?.top ?? 0 };
  const shownDay = Math.min(work.day, daysInMonth(work.year, work.month));
  const toggle = () => (open ? close() : openPopover());

  return (
    <div className={`dtp${inset ? " dtp-inset" : ""}${filled ? " dtp-filled" : ""}`} ref={anchorRef}>
      {mode === "date" ? (
        <TypedDateField
          id={id}
          ariaLabel={ariaLabel}
          placeholder={placeholder}
          typed={typed}
          disabled={disabled}
          open={open}
          texts={texts}
          triggerRef={triggerRef}
          onType={setTyped}
          onCommit={commitTyped}
          onToggle={toggle}
        />
      ) : (
        <button
          type="button"
          id={id}
          ref={triggerRef}
          className="dtp-button"
          // The name says what the field is for and, as it shows, the date chosen or the call to pick one.
          aria-label={ariaLabel ? `${ariaLabel}: ${buttonText}` : undefined}
          aria-haspopup="dialog"
          aria-expanded={open}
          disabled={disabled}
          onClick={toggle}
        >
          {buttonText}
        </button>
      )}
      {open &&
        createPortal(
          <div className="dtp-popover" role="dialog" aria-label={ariaLabel ?? texts.pickDateTime} ref={popRef} style={popStyle} data-mode={mode} tabIndex={-1}>
            <PopoverHead work={work} lastYear={lastYear} monthTitle={monthTitle} texts={texts} setWork={setWork} />
            {work.yearPage ? (
              <YearPage work={work} lastYear={lastYear} today={today} setWork={setWork} />
            ) : (
              <DayGrid work={work} shownDay={shownDay} today={today} texts={texts} onKeyDown={onGridKey} onPick={(day) => pick({ ...work, day })} />
            )}
            {mode === "datetime" && <TimeLists work={work} texts={texts} onPick={pick} />}
            <PopoverFoot
              texts={texts}
              onClear={() => {
                onChange(undefined);
                closeToButton();
              }}
              onDone={() => {
                emit(work);
                closeToButton();
              }}
            />
          </div>,
          document.body,
        )}
    </div>
  );
}

/** The typed field of date mode: what is typed is read on leaving the field or on Enter. */
function useTypedDate(value: string | null | undefined, mode: PickerMode, onChange: (value: string | undefined) => void) {
  const shownText = mode === "date" ? (parseValue(value) ? formatDateValue(parseValue(value)!) : "") : "";
  const [typed, setTyped] = useState(shownText);
  // The field follows a new value as it renders: an effect would run after the first paint and could
  // overwrite what was typed before it ran.
  const [followed, setFollowed] = useState(shownText);
  if (followed !== shownText) {
    setFollowed(shownText);
    setTyped(shownText);
  }

  const commitTyped = () => {
    const text = typed.trim();
    if (!text) {
      if (value) onChange(undefined);
      setTyped("");
      return;
    }
    const date = parseTypedDate(text);
    if (!date) {
      setTyped(shownText);
      return;
    }
    const next = formatDateValue(date);
    setTyped(next);
    if (next !== value) onChange(next);
  };

  return { typed, setTyped, commitTyped };
}

interface TypedDateFieldProps {
  id: string;
  ariaLabel?: string;
  placeholder?: string;
  typed: string;
  disabled: boolean;
  open: boolean;
  texts: DatePickerTexts;
  triggerRef: RefObject<HTMLButtonElement | null>;
  onType(text: string): void;
  onCommit(): void;
  onToggle(): void;
}

function TypedDateField({ id, ariaLabel, placeholder, typed, disabled, open, texts, triggerRef, onType, onCommit, onToggle }: TypedDateFieldProps) {
  const onFieldKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter") {
      e.preventDefault();
      onCommit();
    }
  };
  return (
    <div className="dtp-field">
      <input
        id={id}
        type="text"
        inputMode="numeric"
        autoComplete="bday"
        aria-label={ariaLabel}
        placeholder={placeholder || "YYYY-MM-DD"}
        value={typed}
        disabled={disabled}
        onChange={(e) => onType(e.target.value)}
        onBlur={onCommit}
        onKeyDown={onFieldKey}
      />
      <button
        type="button"
        className="dtp-calendar-button"
        ref={triggerRef}
        aria-label={texts.openCalendar}
        aria-haspopup="dialog"
        aria-expanded={open}
        disabled={disabled}
        onClick={onToggle}
      >
        <CalendarDays size={16} aria-hidden="true" />
      </button>
    </div>
  );
}

type SetWorking = Dispatch<SetStateAction<Working>>;

/** A month back, or a page of years back, never before the first month the picker pages to. */
function pagedBack(w: Working): Working {
  if (w.yearPage) return { ...w, pageStart: Math.max(MIN_YEAR, w.pageStart - YEARS_PER_PAGE) };
  if (w.month > 1) return { ...w, month: w.month - 1 };
  return w.year > MIN_YEAR ? { ...w, year: w.year - 1, month: 12 } : w;
}

/** A month on, or a page of years on, never past the last month the picker pages to. */
function pagedOn(w: Working, lastYear: number): Working {
  if (w.yearPage) return w.pageStart + YEARS_PER_PAGE <= lastYear ? { ...w, pageStart: w.pageStart + YEARS_PER_PAGE } : w;
  if (w.month < 12) return { ...w, month: w.month + 1 };
  return w.year < lastYear ? { ...w, year: w.year + 1, month: 1 } : w;
}

function PopoverHead({
  work,
  lastYear,
  monthTitle,
  texts,
  setWork,
}: {
  work: Working;
  lastYear: number;
  monthTitle: string;
  texts: DatePickerTexts;
  setWork: SetWorking;
}) {
  const atLastMonth = !work.yearPage && work.year >= lastYear && work.month >= 12;
  const atLastPage = work.yearPage && work.pageStart + YEARS_PER_PAGE > lastYear;
  const atFirst = work.yearPage ? work.pageStart <= MIN_YEAR : work.year <= MIN_YEAR && work.month <= 1;
  return (
    <div className="dtp-head">
      <button type="button" aria-label={texts.previous} disabled={atFirst} onClick={() => setWork(pagedBack)}>
        ‹
      </button>
      <button type="button" className="dtp-title" onClick={() => setWork((w) => ({ ...w, yearPage: !w.yearPage, pageStart: yearPageStart(w.year) }))}>
        {work.yearPage ? `${work.pageStart} – ${work.pageStart + YEARS_PER_PAGE - 1}` : monthTitle}
      </button>
      <button type="button" aria-label={texts.next} disabled={atLastMonth || atLastPage} onClick={() => setWork((w) => pagedOn(w, lastYear))}>
        ›
      </button>
    </div>
  );
}

function YearPage({ work, lastYear, today, setWork }: { work: Working; lastYear: number; today: Date; setWork: SetWorking }) {
  return (
    <div className="dtp-years">
      {Array.from({ length: YEARS_PER_PAGE }, (_, i) => work.pageStart + i).map((year) => (
        <button
          key={year}
          type="button"
          disabled={year < MIN_YEAR || year > Math.min(lastYear, DATETIME_MAX_YEAR)}
          className={`${year === work.year ? "dtp-chosen" : ""}${year === today.getFullYear() ? " dtp-today" : ""}`}
          onClick={() => setWork((w) => ({ ...w, year, yearPage: false }))}
        >
          {year}
        </button>
      ))}
    </div>
  );
}

interface DayGridProps {
  work: Working;
  shownDay: number;
  today: Date;
  texts: DatePickerTexts;
  onKeyDown(e: KeyboardEvent<HTMLDivElement>): void;
  onPick(day: number): void;
}

function DayGrid({ work, shownDay, today, texts, onKeyDown, onPick }: DayGridProps) {
  return (
    <div className="dtp-grid" onKeyDown={onKeyDown}>
      {texts.weekdays.map((d) => (
        <span key={d} className="dtp-weekday">
          {d}
        </span>
      ))}
      {monthCells(work.year, work.month).map((day, i) =>
        day === null ? (
          <span key={`b${i}`} className="dtp-blank" />
        ) : (
          <button
            key={day}
            type="button"
            tabIndex={day === shownDay ? 0 : -1}
            aria-pressed={day === shownDay}
            className={`dtp-day${day === shownDay ? " dtp-chosen" : ""}${
              day === today.getDate() && work.month === today.getMonth() + 1 && work.year === today.getFullYear() ? " dtp-today" : ""
            }`}
            onClick={() => onPick(day)}
          >
            {day}
          </button>
        ),
      )}
    </div>
  );
}

function TimeLists({ work, texts, onPick }: { work: Working; texts: DatePickerTexts; onPick(w: Working): void }) {
  return (
    <div className="dtp-time">
      <span>{texts.time}</span>
      <select aria-label={`${texts.time} h`} value={work.hour} onChange={(e) => onPick({ ...work, hour: Number(e.target.value) })}>
        {HOURS.map((h) => (
          <option key={h} value={h}>
            {two(h)}
          </option>
        ))}
      </select>
      <select aria-label={`${texts.time} min`} value={work.minute} onChange={(e) => onPick({ ...work, minute: Number(e.target.value) })}>
        {MINUTES.map((m) => (
          <option key={m} value={m}>
            {two(m)}
          </option>
        ))}
      </select>
    </div>
  );
}

function PopoverFoot({ texts, onClear, onDone }: { texts: DatePickerTexts; onClear(): void; onDone(): void }) {
  return (
    <div className="dtp-foot">
      <button type="button" onClick={onClear}>
        {texts.clear}
      </button>
      <button type="button" className="dtp-done" onClick={onDone}>
        {texts.done}
      </button>
    </div>
  );
}
