object Bad: TForm
  object Machine: TStateMachine
    Width = 300
    Height = 200
    object Start: TStateStart
      Left = 10
      Top = 10
      DefaultTransition = Ask
    end
    object Ask: TStateBoolean
      Left = 100
      Top = 10
      TrueState = Done
      DefaultState = False
    end
    object Done: TStateStop
      Left = 190
      Top = 10
    end
    object Link1: TStateLink
      Left = 100
      Top = 120
    end
  end
end
