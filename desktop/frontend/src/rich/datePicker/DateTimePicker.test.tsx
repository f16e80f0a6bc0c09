import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { DateTimePicker, type DateTimePickerProps } from "./DateTimePicker";
import { formatDateTimeValue, yearPageStart } from "./dateValues";

function Harness(props: Partial<DateTimePickerProps> & { initial?: string; seen?: (v: string | undefined) => void }) {
  const [value, setValue] = useState<string | undefined>(props.initial);
  return (
    <>
      <DateTimePicker
        {...props}
        value={value}
        onChange={(v) => {
          props.seen?.(v);
          setValue(v);
        }}
      />
      <output data-testid="value">{value ?? "none"}</output>
    </>
  );
}

const shown = () => screen.getByTestId("value").textContent;
const popover = () => screen.getByRole("dialog");

function typeDate(text: string) {
  const field = screen.getByPlaceholderText("YYYY-MM-DD");
  fireEvent.change(field, { target: { value: text } });
  fireEvent.blur(field);
  return field as HTMLInputElement;
}

describe("the date field of the picker", () => {
  it.each([
    ["31/02/2020", "2001-05-06"],
    ["2020.2.29", "2020-02-29"],
    ["29-2-2020", "2020-02-29"],
    ["2019-02-29", "2001-05-06"],
    ["1899-12-31", "2001-05-06"],
    ["2020/13/01", "2001-05-06"],
    ["5.6.2001", "2001-06-05"],
  ])("reads %s as %s", (typed, expected) => {
    render(<Harness mode="date" initial="2001-05-06" />);
    const field = typeDate(typed);
    expect(shown()).toBe(expected);
    expect(field.value).toBe(expected);
  });

  it("clears the value when the text is emptied, and reads on Enter", () => {
    const seen = vi.fn();
    render(<Harness mode="date" initial="2001-05-06" seen={seen} />);
    typeDate("");
    expect(shown()).toBe("none");
    const field = screen.getByPlaceholderText("YYYY-MM-DD");
    fireEvent.change(field, { target: { value: "1980-1-2" } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(shown()).toBe("1980-01-02");
    expect(seen.mock.calls).toEqual([[undefined], ["1980-01-02"]]);
  });
});

describe("a date field that appears with a loaded answer", () => {
  it("keeps what is typed before the field's first effects have run", async () => {
    let reveal = () => {};
    function Late() {
      const [on, setOn] = useState(false);
      reveal = () => setOn(true);
      return on ? <Harness mode="date" /> : null;
    }
    render(<Late />);
    // Typed the moment the field is in the page, as a quick hand or a form filler does.
    const typed = new Promise<void>((done) => {
      const observer = new MutationObserver(() => {
        if (!screen.queryByPlaceholderText("YYYY-MM-DD")) return;
        observer.disconnect();
        typeDate("1990-04-02");
        done();
      });
      observer.observe(document.body, { childList: true, subtree: true });
    });
    // Shown outside the test's act, as a loaded answer shows it: its effects wait for the scheduler.
    const env = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
    const before = env.IS_REACT_ACT_ENVIRONMENT;
    env.IS_REACT_ACT_ENVIRONMENT = false;
    try {
      reveal();
      await typed;
      await waitFor(() => expect(shown()).toBe("1990-04-02"));
      expect((screen.getByPlaceholderText("YYYY-MM-DD") as HTMLInputElement).value).toBe("1990-04-02");
    } finally {
      env.IS_REACT_ACT_ENVIRONMENT = before;
    }
  });
});

describe("the calendar popover", () => {
  afterEach(() => vi.useRealTimers());

  it("opens minutes 58 as 00 and keeps the hour", () => {
    render(<Harness mode="datetime" locale="en" initial="2030-03-10T14:58:00+00:00" />);
    fireEvent.click(screen.getByRole("button", { name: /2030/ }));
    expect((screen.getByLabelText("Time h") as HTMLSelectElement).value).toBe("14");
    expect((screen.getByLabelText("Time min") as HTMLSelectElement).value).toBe("0");
  });

  it("does not page past December of the maximum year in date mode", () => {
    render(<Harness mode="date" maxYear={2024} initial="2024-10-15" />);
    fireEvent.click(screen.getByRole("button", { name: "Open calendar" }));
    const next = within(popover()).getByRole("button", { name: "Next" });
    fireEvent.click(next);
    fireEvent.click(next);
    fireEvent.click(next);
    expect(within(popover()).getByText("December 2024")).toBeInTheDocument();
    expect(next).toBeDisabled();
  });

  it("gives the last day of February for day 31 chosen, the month moved and Done pressed", () => {
    render(<Harness mode="date" maxYear={2030} initial="2023-01-31" />);
    fireEvent.click(screen.getByRole("button", { name: "Open calendar" }));
    fireEvent.click(within(popover()).getByRole("button", { name: "Next" }));
    expect(within(popover()).getByText("February 2023")).toBeInTheDocument();
    fireEvent.click(within(popover()).getByRole("button", { name: "Done" }));
    expect(shown()).toBe("2023-02-28");
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("sets the value at once from a day and from the time lists, and Clear empties it", () => {
    render(<Harness mode="datetime" locale="es" initial="2030-03-10T09:00:00+00:00" />);
    fireEvent.click(screen.getByRole("button", { name: /2030/ }));
    fireEvent.click(within(popover()).getByRole("button", { name: "12" }));
    expect(shown()?.startsWith("2030-03-12T09:00:00")).toBe(true);
    fireEvent.change(screen.getByLabelText("Hora min"), { target: { value: "35" } });
    expect(shown()?.startsWith("2030-03-12T09:35:00")).toBe(true);
    expect(within(popover()).getByText("Lu")).toBeInTheDocument();
    fireEvent.click(within(popover()).getByRole("button", { name: "Quitar" }));
    expect(shown()).toBe("none");
    expect(screen.getByRole("button", { name: "Elegir fecha y hora" })).toBeInTheDocument();
  });

  it("closes on Escape, which reaches nothing under it, and on a press outside", () => {
    const seen = vi.fn();
    document.addEventListener("keydown", seen);
    render(<Harness mode="date" initial="2001-05-06" />);
    const open = () => fireEvent.click(screen.getByRole("button", { name: "Open calendar" }));
    open();
    fireEvent.keyDown(popover(), { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(seen).not.toHaveBeenCalled();
    document.removeEventListener("keydown", seen);
    open();
    fireEvent.pointerDown(document.body);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("stays open while a list elsewhere scrolls, and closes when what holds its field scrolls it away", () => {
    render(
      <>
        <div data-testid="holder">
          <Harness mode="date" initial="2001-05-06" />
        </div>
        <div data-testid="elsewhere" />
      </>,
    );
    let fieldTop = 300;
    const field = screen.getByRole("button", { name: "Open calendar" }).closest(".dtp") as HTMLElement;
    vi.spyOn(field, "getBoundingClientRect").mockImplementation(() => new DOMRect(40, fieldTop, 240, 36));
    fireEvent.click(screen.getByRole("button", { name: "Open calendar" }));
    fireEvent.scroll(screen.getByTestId("elsewhere"));
    expect(screen.queryByRole("dialog")).not.toBeNull();
    // The browser tells of the scroll that brought the field into view a frame late, after the click
    // that opened the popover beside the field where it now stands.
    fireEvent.scroll(screen.getByTestId("holder"));
    expect(screen.queryByRole("dialog")).not.toBeNull();
    fieldTop = 180;
    fireEvent.scroll(screen.getByTestId("holder"));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it.each([
    ["en", "December 1990"],
    ["es", "diciembre de 1990"],
  ] as const)("names the month and year in the interface language (%s)", (locale, title) => {
    render(<Harness mode="date" locale={locale} initial="1990-12-05" />);
    fireEvent.click(screen.getByRole("button", { name: locale === "es" ? "Abrir calendario" : "Open calendar" }));
    expect(within(popover()).getByRole("button", { name: title }).textContent).toBe(title);
  });

  it("shows year pages that start at 1900 + 12k, with years past the maximum disabled", () => {
    expect([1900, 1911, 1912, 1990, 2025].map(yearPageStart)).toEqual([1900, 1900, 1912, 1984, 2020]);
    render(<Harness mode="date" maxYear={2025} initial="1990-06-01" />);
    fireEvent.click(screen.getByRole("button", { name: "Open calendar" }));
    fireEvent.click(within(popover()).getByRole("button", { name: "June 1990" }));
    expect(within(popover()).getByRole("button", { name: "1984 – 1995" })).toBeInTheDocument();
    fireEvent.click(within(popover()).getByRole("button", { name: "Next" }));
    fireEvent.click(within(popover()).getByRole("button", { name: "Next" }));
    expect(within(popover()).getByRole("button", { name: "2008 – 2019" })).toBeInTheDocument();
    fireEvent.click(within(popover()).getByRole("button", { name: "Next" }));
    expect(within(popover()).getByRole("button", { name: "2026" })).toBeDisabled();
    expect(within(popover()).getByRole("button", { name: "Next" })).toBeDisabled();
    fireEvent.click(within(popover()).getByRole("button", { name: "2021" }));
    expect(within(popover()).getByText("June 2021")).toBeInTheDocument();
  });
});

describe("the picker by keyboard", () => {
  const focusedText = () => document.activeElement?.textContent;
  const arrow = (key: string, times = 1) => {
    for (let i = 0; i < times; i++) fireEvent.keyDown(document.activeElement!, { key });
  };
  // What Tab walks through inside the popover, in order: one day only, the chosen one.
  const tabStops = () =>
    Array.from(popover().querySelectorAll<HTMLElement>("button, select")).filter((el) => el.tabIndex >= 0 && !(el as HTMLButtonElement).disabled);

  it("opens onto the chosen day, moves it with the arrows across months, picks it with Enter and leaves by Escape to its button", () => {
    render(<Harness mode="datetime" locale="en" initial="2030-03-10T14:55:00+00:00" />);
    const trigger = screen.getByRole("button", { name: /2030/ });
    expect(trigger.tagName).toBe("BUTTON");
    fireEvent.click(trigger);
    expect(focusedText()).toBe("10");
    arrow("ArrowRight");
    arrow("ArrowDown");
    expect(focusedText()).toBe("18");
    arrow("ArrowUp", 3);
    expect([within(popover()).getByText("February 2030").tagName, focusedText()]).toEqual(["BUTTON", "25"]);
    arrow("ArrowLeft");
    // The arrows only move the day: the value is still the one the popover opened with.
    expect(shown()?.startsWith("2030-03-10T14:55:00")).toBe(true);
    arrow("Enter");
    expect(shown()?.startsWith("2030-02-24T14:55:00")).toBe(true);
    expect(tabStops().map((el) => el.getAttribute("aria-label") ?? el.textContent)).toEqual([
      "Previous",
      "February 2030",
      "Next",
      "24",
      "Time h",
      "Time min",
      "Clear",
      "Done",
    ]);
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: /2030/ }));
  });

  it.each([
    ["Done", (p: HTMLElement) => fireEvent.click(within(p).getByRole("button", { name: "Done" }))],
    ["Clear", (p: HTMLElement) => fireEvent.click(within(p).getByRole("button", { name: "Clear" }))],
    ["Escape", () => fireEvent.keyDown(document.activeElement!, { key: "Escape" })],
  ])("in date mode gives the focus back to the calendar button after %s", (_how, leave) => {
    render(<Harness mode="date" maxYear={2030} initial="2001-05-06" />);
    fireEvent.click(screen.getByRole("button", { name: "Open calendar" }));
    expect(focusedText()).toBe("6");
    leave(popover());
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Open calendar" }));
  });

  it("keeps the arrows within the months it pages to", () => {
    render(<Harness mode="date" maxYear={2024} initial="2024-12-30" />);
    fireEvent.click(screen.getByRole("button", { name: "Open calendar" }));
    arrow("ArrowDown");
    expect([within(popover()).getByText("December 2024").tagName, focusedText()]).toEqual(["BUTTON", "31"]);
  });

  it("shows the time in the interface language", () => {
    render(<Harness mode="datetime" locale="es" initial="2030-03-10T00:05:00+00:00" />);
    expect(screen.getByRole("button", { name: /2030/ }).textContent).toMatch(/\b0:05\b/);
  });
});

// The page's types know no Node: the time zone is set through the test process's environment.
const env = (globalThis as unknown as { process: { env: Record<string, string | undefined> } }).process.env;

describe("the date-time value", () => {
  const savedTz = env.TZ;
  afterEach(() => {
    env.TZ = savedTz;
  });

  it("carries the local offset of that moment on both sides of a daylight-saving change", () => {
    env.TZ = "Europe/Madrid";
    expect(formatDateTimeValue({ year: 2024, month: 3, day: 30, hour: 12, minute: 5 })).toBe("2024-03-30T12:05:00+01:00");
    expect(formatDateTimeValue({ year: 2024, month: 3, day: 31, hour: 12, minute: 5 })).toBe("2024-03-31T12:05:00+02:00");
    env.TZ = "America/St_Johns";
    expect(formatDateTimeValue({ year: 2024, month: 1, day: 15, hour: 8, minute: 0 })).toBe("2024-01-15T08:00:00-03:30");
    expect(formatDateTimeValue({ year: 2024, month: 7, day: 15, hour: 8, minute: 0 })).toBe("2024-07-15T08:00:00-02:30");
  });
});
